#pragma once
// Writes 0x00RRGGBB pixels as an 8-bit RGB PNG. False (and nothing left behind) on failure.
#include <cstdint>
#include <string>

bool writePng(const std::string& path, const uint32_t* pixels, int width, int height);
