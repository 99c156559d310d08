#include "effects/common/blend.h"

#include <cstring>

void blendThroughTable(const uint8_t* source, uint8_t* destination, const uint8_t* table,
                       uint32_t count) {
    uint32_t k = 0;
    for (; k + 4 <= count; k += 4) {
        uint32_t s, d;
        std::memcpy(&s, source + k, 4);
        std::memcpy(&d, destination + k, 4);
        // Each byte lane of the words pairs a source with a destination pixel and is written
        // back to the same lane: the source byte is the high byte of the 16-bit index, the
        // destination byte the low byte.
        const uint32_t out = uint32_t(table[((s << 8) & 0xFF00) | (d & 0xFF)]) |
                             uint32_t(table[(s & 0xFF00) | ((d >> 8) & 0xFF)]) << 8 |
                             uint32_t(table[((s >> 8) & 0xFF00) | ((d >> 16) & 0xFF)]) << 16 |
                             uint32_t(table[((s >> 16) & 0xFF00) | (d >> 24)]) << 24;
        std::memcpy(destination + k, &out, 4);
    }
    for (; k < count; ++k)
        destination[k] = table[256u * source[k] + destination[k]];
}
