/*
 * Turns path keys into the loose ".a" layout with a little-endian writer, then saves the bytes.
 * The key limit is checked first because the count is stored in 16 bits.
 */
#include "forge/paths/paths.h"

#include "common/little_endian.h"
#include "forge/common/output.h"

#include <cstring>

namespace forge {

std::vector<uint8_t> pathBytes(const std::vector<PathKey>& keys) {
    le::ByteWriter out;
    // Two keys, for example, give 2 + 2 × 14 = 30 bytes.
    out.u16(uint16_t(keys.size()));
    for (const PathKey& k : keys) {
        out.f32(k.x);
        out.f32(k.y);
        out.f32(k.z);
        out.u16(k.frame);
    }
    return out.bytes;
}

bool savePath(const std::string& dir, const std::string& name, const std::vector<PathKey>& keys,
              std::string& error) {
    // pathBytes casts the count to uint16_t, so more keys than this could not be counted in the
    // file.
    if (keys.size() > 65535) {
        error = name + ": more than 65535 keys";
        return false;
    }
    const std::vector<uint8_t> bytes = pathBytes(keys);
    return writeBytes(dir, name, bytes.data(), bytes.size(), error);
}

} // namespace forge
