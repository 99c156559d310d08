#pragma once
// Recorded path files (".a") as loose files: a 16-bit key count n, then n keys of x, y, z
// (32-bit floats) and the frame (16-bit), 14 bytes each. All little-endian. (Packing widens
// every key to the archive's 16 bytes.)
//
//   PathKey{x, y, z, frame}
//   pathBytes(keys)                    the file
//   savePath(dir, name, keys, error)   at most 65535 keys
#include <cstdint>
#include <string>
#include <vector>

namespace forge {

struct PathKey {
    float x = 0, y = 0, z = 0;
    uint16_t frame = 0;
};

constexpr size_t kPathKeyBytes = 14;

std::vector<uint8_t> pathBytes(const std::vector<PathKey>& keys);
bool savePath(const std::string& dir, const std::string& name, const std::vector<PathKey>& keys,
              std::string& error);

} // namespace forge
