#pragma once
// Internal to the 3DS readers: bounds-checked little-endian reads inside one chunk's payload,
// the error-34 reporter and the name comparison. Not for the scenes.
#include "scene3d/scene3d.h"

#include <cstdint>
#include <cstring>

// Reads [pos, end) of the loaded bytes; end never passes the data. Callers ask fits() first.
struct ChunkReader {
    const uint8_t* data;
    uint32_t pos;
    uint32_t end;

    bool fits(uint64_t bytes) const { return pos <= end && bytes <= end - pos; }
    uint16_t u16() {
        uint16_t v = uint16_t(data[pos] | data[pos + 1] << 8);
        pos += 2;
        return v;
    }
    uint32_t u32() {
        uint32_t v = uint32_t(data[pos]) | uint32_t(data[pos + 1]) << 8 |
                     uint32_t(data[pos + 2]) << 16 | uint32_t(data[pos + 3]) << 24;
        pos += 4;
        return v;
    }
    float f32() {
        uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    // A file triple (x, y, z) stored as (x, z, y): the exchange every 3DS position gets.
    Vector3 exchanged() {
        float x = f32(), y = f32(), z = f32();
        return {x, z, y};
    }
};

// The payload of the chunk whose payload starts at `at` (a position the walk recorded): up to
// the chunk's own end as its header gives it, never beyond the loaded bytes.
ChunkReader payloadAt(const Scene3D& scene, uint32_t at);

// Fatal error 34 with a printf-style detail; does not return.
[[noreturn]] void fail3ds(const char* format, ...) __attribute__((format(printf, 1, 2)));

bool sameName(const char* a, const char* b); // ASCII, ignoring case
