/*
 * Builds tables that map each enlarged column and row to its source, then copies or averages
 * through them.
 */
#include "platform/pixel_repeats.h"

PixelRepeats::PixelRepeats(int sourceWidth, int sourceHeight, int width, int height)
    : columns(size_t(width)), rows(size_t(height)) {
    // With 320 columns enlarged to 960, x maps to x / 3, so columns 0..2 read source 0; int64_t
    // keeps the product from overflowing.
    for (int x = 0; x < width; ++x)
        columns[size_t(x)] = int(int64_t(x) * sourceWidth / width);
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = int(int64_t(y) * sourceHeight / height);
}

void PixelRepeats::enlargeHalved(const uint8_t* source, int stride, uint8_t* out,
                                 int outStride) const {
    for (size_t y = 0; y + 1 < rows.size(); y += 2, out += outStride) {
        const uint8_t* s0 = source + size_t(rows[y]) * size_t(stride);
        const uint8_t* s1 = source + size_t(rows[y + 1]) * size_t(stride);
        for (size_t x = 0; x + 1 < columns.size(); x += 2) {
            const int a = columns[x], b = columns[x + 1];
            // Adding 2 before the shift rounds the mean: values 1, 2, 2, 2 give (7 + 2) >> 2 = 2.
            out[x / 2] = uint8_t((s0[a] + s0[b] + s1[a] + s1[b] + 2) >> 2);
        }
    }
}
