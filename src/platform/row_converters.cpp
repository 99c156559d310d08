/*
 * Turns rows of 0x00RRGGBB pixels into 32-, 24- and 16-bit display layouts, in either red-first or
 * blue-first order. selectConverter maps an exact bit count and mask triple to one converter. Each
 * fast converter shares its per-pixel helper with a reference function, and the 24- and 16-bit
 * ones finish their row's tail through that reference.
 */
#include "platform/row_converters.h"

#include <cstring>

// The fast converters work four pixels per step in plain 64-bit integer arithmetic, written so
// that the compiler turns the steady loops into vector code; the last count % 4 pixels go
// through the per-pixel rule. Stores go through memcpy: display rows need no alignment.

namespace {

// Keeps the top bits of each component: red bits 23..19 go to 15..11, green 15..10 to 10..5, and
// blue 7..3 to 4..0. So 0x00FF8040 gives 0xFC08.
inline uint16_t pixel565(uint32_t p) {
    return uint16_t(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
}

// Works as pixel565 with red and blue exchanged: blue bits 7..3 rise to 15..11, and red bits
// 23..19 fall to 4..0.
inline uint16_t pixel565Swapped(uint32_t p) {
    return uint16_t(((p << 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 19) & 0x001F));
}

// Exchanges red and blue and clears the top byte: 0xAA112233 gives 0x00332211.
inline uint32_t pixelSwap32(uint32_t p) {
    return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}

// Writes the low byte first, so the stored order does not depend on the host.
inline void store16(uint8_t* d, uint16_t v) {
    d[0] = uint8_t(v);
    d[1] = uint8_t(v >> 8);
}

} // namespace

void convertCopy32Reference(const uint32_t* source, uint8_t* destination, int count) {
    for (int i = 0; i < count; ++i) {
        // Writes each pixel low byte first: B, G, R, then the top byte.
        uint32_t p = source[i];
        destination[4 * i + 0] = uint8_t(p);
        destination[4 * i + 1] = uint8_t(p >> 8);
        destination[4 * i + 2] = uint8_t(p >> 16);
        destination[4 * i + 3] = uint8_t(p >> 24);
    }
}

void convertPack24Reference(const uint32_t* source, uint8_t* destination, int count) {
    for (int i = 0; i < count; ++i) {
        uint32_t p = source[i];
        destination[3 * i + 0] = uint8_t(p);       // B
        destination[3 * i + 1] = uint8_t(p >> 8);  // G
        destination[3 * i + 2] = uint8_t(p >> 16); // R
    }
}

void convert565Reference(const uint32_t* source, uint8_t* destination, int count) {
    for (int i = 0; i < count; ++i)
        store16(destination + 2 * i, pixel565(source[i]));
}

void convert565SwappedReference(const uint32_t* source, uint8_t* destination, int count) {
    for (int i = 0; i < count; ++i)
        store16(destination + 2 * i, pixel565Swapped(source[i]));
}

void convertCopy32(const uint32_t* source, uint8_t* destination, int count) {
    std::memcpy(destination, source, size_t(count) * 4);
}

void convertSwap32(const uint32_t* source, uint8_t* destination, int count) {
    for (int i = 0; i < count; ++i) {
        uint32_t v = pixelSwap32(source[i]);
        std::memcpy(destination + 4 * i, &v, 4);
    }
}

void convertPack24(const uint32_t* source, uint8_t* destination, int count) {
    int i = 0;
    // Four pixels make 12 bytes: one 64-bit word and one 32-bit word.
    for (; i + 4 <= count; i += 4) {
        uint64_t p0 = source[i] & 0xFFFFFF, p1 = source[i + 1] & 0xFFFFFF;
        uint64_t p2 = source[i + 2] & 0xFFFFFF, p3 = source[i + 3] & 0xFFFFFF;
        // lo holds p0 in bits 0..23, p1 in bits 24..47, and p2's low 16 bits in bits 48..63. hi
        // takes p2's top byte in bits 0..7 and p3 in bits 8..31.
        uint64_t lo = p0 | (p1 << 24) | (p2 << 48);
        uint32_t hi = uint32_t(p2 >> 16) | uint32_t(p3 << 8);
        std::memcpy(destination + 3 * i, &lo, 8);
        std::memcpy(destination + 3 * i + 8, &hi, 4);
    }
    convertPack24Reference(source + i, destination + 3 * i, count - i);
}

void convertPack24Swapped(const uint32_t* source, uint8_t* destination, int count) {
    // Writes red first; this form has no fast loop and no reference pair.
    for (int i = 0; i < count; ++i) {
        uint32_t p = source[i];
        destination[3 * i + 0] = uint8_t(p >> 16); // R
        destination[3 * i + 1] = uint8_t(p >> 8);  // G
        destination[3 * i + 2] = uint8_t(p);       // B
    }
}

void convert565(const uint32_t* source, uint8_t* destination, int count) {
    int i = 0;
    // With count 7, one step writes pixels 0..3 as one 8-byte word and the reference rule writes
    // pixels 4..6; a count of 0..3 skips the loop.
    for (; i + 4 <= count; i += 4) {
        uint64_t w = uint64_t(pixel565(source[i])) | uint64_t(pixel565(source[i + 1])) << 16 |
                     uint64_t(pixel565(source[i + 2])) << 32 |
                     uint64_t(pixel565(source[i + 3])) << 48;
        std::memcpy(destination + 2 * i, &w, 8);
    }
    convert565Reference(source + i, destination + 2 * i, count - i);
}

void convert565Swapped(const uint32_t* source, uint8_t* destination, int count) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        uint64_t w = uint64_t(pixel565Swapped(source[i])) |
                     uint64_t(pixel565Swapped(source[i + 1])) << 16 |
                     uint64_t(pixel565Swapped(source[i + 2])) << 32 |
                     uint64_t(pixel565Swapped(source[i + 3])) << 48;
        std::memcpy(destination + 2 * i, &w, 8);
    }
    convert565SwappedReference(source + i, destination + 2 * i, count - i);
}

RowConverter selectConverter(int bitCount, uint32_t redMask, uint32_t greenMask,
                             uint32_t blueMask) {
    struct Entry {
        int bits;
        uint32_t red, green, blue;
        RowConverter convert;
    };
    // The function takes no alpha mask, so 32-bit formats match on their colour masks alone. Any
    // layout not listed exactly, such as 5:5:5, falls through to nullptr.
    static const Entry table[] = {
        {32, 0xFF0000, 0xFF00, 0xFF, convertCopy32},
        {32, 0xFF, 0xFF00, 0xFF0000, convertSwap32},
        {24, 0xFF0000, 0xFF00, 0xFF, convertPack24},
        {24, 0xFF, 0xFF00, 0xFF0000, convertPack24Swapped},
        {16, 0xF800, 0x7E0, 0x1F, convert565},
        {16, 0x1F, 0x7E0, 0xF800, convert565Swapped},
    };
    for (const Entry& e : table)
        if (e.bits == bitCount && e.red == redMask && e.green == greenMask && e.blue == blueMask)
            return e.convert;
    return nullptr;
}
