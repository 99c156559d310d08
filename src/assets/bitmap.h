#pragma once
// BitMap: an 8-bit indexed picture with its own palette (768 bytes, components 0..63).
// Pixels run row after row from the top, `width` bytes per row, no padding.
#include <cstdint>

struct BitMap {
    uint32_t size = 0; // width x height
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t bitsPerPixel = 8;
    uint8_t* pixels = nullptr;  // owned
    uint8_t* palette = nullptr; // owned, 768 bytes
};

// Frees pixels, palette and the record; a null argument does nothing.
void freeBitMap(BitMap* bitmap);
