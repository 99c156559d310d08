#pragma once
// Pictures and buffers made in memory for scene tests, allocated as the loaders allocate them so
// that the framework's destroy frees them.
#include "assets/bitmap.h"
#include "assets/files.h"

#include <cstring>

inline uint8_t* newBlock(size_t size, uint8_t fill) {
    auto* p = static_cast<uint8_t*>(allocBlock(1, size));
    std::memset(p, fill, size);
    return p;
}

inline BitMap* newBitMap(int width, int height, uint8_t fill) {
    auto* b = new BitMap;
    b->width = uint16_t(width);
    b->height = uint16_t(height);
    b->size = uint32_t(width) * uint32_t(height);
    b->pixels = newBlock(b->size, fill);
    b->palette = newBlock(768, 0);
    return b;
}
