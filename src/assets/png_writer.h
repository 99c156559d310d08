#pragma once
// Writes 0x00RRGGBB pixels as an 8-bit RGB PNG. False on failure, with errno telling why (EIO
// when the PNG library gave no reason); a half-written regular file is removed, anything else
// (a device) is left as it is.
#include <cstdint>
#include <string>

bool writePng(const std::string& path, const uint32_t* pixels, int width, int height);
