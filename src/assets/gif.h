#pragma once
// GIF pictures into BitMaps. The reader understands the layout of the show's files: signature,
// logical screen descriptor, global colour table, one image descriptor, the image data. It reads
// no extension blocks, no local colour table and no interlaced order.
//
//   loadGif(path, offset)   decode the picture that begins at `offset` of `path`; the caller
//                           owns the result and frees it with freeBitMap (assets/bitmap.h)
//   decodeImageData(...)    the LZW decoder alone, over image data held in memory
//
// Palette components are reduced to 6 bits (>> 2); entries beyond the file's colour table are 0.
// A bad signature is fatal error 21; a minimum code size outside 2..9, or a width or height
// above kMaxGifSide (checked before anything is allocated for the pixels), error 22; a file
// that ends before the image data error 17. Damaged image data never writes outside the picture:
// output stops at `size` pixels, and data that ends before the end code leaves the rest of the
// pixels 0.
#include "assets/bitmap.h"

#include <cstddef>
#include <cstdint>

// Far above any picture of the show (the largest are 640 wide), far below what a damaged
// header can claim (65535 x 65535, 4 GiB).
constexpr int kMaxGifSide = 4096;

BitMap* loadGif(const char* path, uint32_t offset);

// Decodes GIF image data (sub-blocks: a count byte, then that many bytes; a count of 0 ends
// them) with minimum code size `minCodeSize` (2..9) into `pixels`, writing at most `size` bytes.
// Returns the number of pixels written; pixels beyond it are not touched.
uint32_t decodeImageData(const uint8_t* data, size_t length, int minCodeSize, uint8_t* pixels,
                         uint32_t size);
