#include "forge/paths/paths.h"

#include "forge/common/output.h"

#include <cstring>

namespace forge {

std::vector<uint8_t> pathBytes(const std::vector<PathKey>& keys) {
    std::vector<uint8_t> out;
    auto u16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto f32 = [&](float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(bits >> (8 * i)));
    };
    u16(uint16_t(keys.size()));
    for (const PathKey& k : keys) {
        f32(k.x);
        f32(k.y);
        f32(k.z);
        u16(k.frame);
    }
    return out;
}

bool savePath(const std::string& dir, const std::string& name, const std::vector<PathKey>& keys,
              std::string& error) {
    if (keys.size() > 65535) {
        error = name + ": more than 65535 keys";
        return false;
    }
    const std::vector<uint8_t> bytes = pathBytes(keys);
    return writeBytes(dir, name, bytes.data(), bytes.size(), error);
}

} // namespace forge
