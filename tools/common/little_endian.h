#pragma once
// Little-endian numbers, as every file of the show stores them; the one reader and writer of
// the tools.
//
//   read16(p) read32(p) readFloat(p)   from memory
//   put16(p, v) put32(p, v)            into memory
//   ByteWriter                         a growing file: u8/u16/u32/f32 append, put16/put32
//                                      overwrite bytes already written (lengths known later)
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace le {

inline uint16_t read16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
inline uint32_t read32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline float readFloat(const uint8_t* p) {
    const uint32_t bits = read32(p);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

inline void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

struct ByteWriter {
    std::vector<uint8_t> bytes;

    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v) {
        bytes.resize(bytes.size() + 2);
        le::put16(&bytes[bytes.size() - 2], v);
    }
    void u32(uint32_t v) {
        bytes.resize(bytes.size() + 4);
        le::put32(&bytes[bytes.size() - 4], v);
    }
    void f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void put16(size_t at, uint16_t v) { le::put16(&bytes[at], v); }
    void put32(size_t at, uint32_t v) { le::put32(&bytes[at], v); }
};

} // namespace le
