#pragma once
// Recorded path files (".a"): a uint16 key count n, then n keys of x, y, z (three floats) and
// a uint16 frame. Standalone files pack each key in 14 bytes; inside the archive a key takes
// 16 bytes, the two after the frame unused (written as zeros).
//
//   isPathFile(name)            the name ends in ".a" (any case)
//   widenPathKeys(in, out)      14-byte keys -> 16-byte keys, for packing
//   narrowPathKeys(in, out)     16-byte keys -> 14-byte keys, for extracting
// Both fail, with a reason in `error`, when the size does not match the count.
#include <cstdint>
#include <string>
#include <vector>

namespace packtool {

constexpr size_t kLooseKeyBytes = 14;
constexpr size_t kPackedKeyBytes = 16;

bool isPathFile(const std::string& name);
bool widenPathKeys(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, std::string& error);
bool narrowPathKeys(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, std::string& error);
// The size a path file with `keyBytes`-byte keys must have, judged by its count; 0 when the
// data is too short to hold a count.
size_t pathFileSize(const std::vector<uint8_t>& data, size_t keyBytes);

} // namespace packtool
