#pragma once
// PixelRepeats: a picture enlarged by whole pixel repeats. Pixel (x, y) of the enlargement is
// source pixel (x * sourceWidth / width, y * sourceHeight / height), so every source pixel
// covers a block of whole pixels and none is blended (320x200 to 960x720: columns three times,
// rows three or four times). Internal to the platform layer: the video encoder enlarges the
// planes of each recorded frame with it.
//
//   enlarge(source, stride, out, outStride)        a plane of any pixel type
//   enlargeHalved(source, stride, out, outStride)  a plane of bytes enlarged, then halved both
//                                                  ways: each byte the rounded mean of the 2x2
//                                                  block it stands for (the colour planes of
//                                                  4:2:0 video); width and height even
// Strides count pixels.
#include <cstdint>
#include <cstring>
#include <vector>

class PixelRepeats {
  public:
    PixelRepeats(int sourceWidth, int sourceHeight, int width, int height);

    template <typename Pixel>
    void enlarge(const Pixel* source, int stride, Pixel* out, int outStride) const {
        for (size_t y = 0; y < rows.size(); ++y, out += outStride) {
            if (y > 0 && rows[y] == rows[y - 1]) {
                std::memcpy(out, out - outStride, columns.size() * sizeof(Pixel)); // again
                continue;
            }
            const Pixel* s = source + size_t(rows[y]) * size_t(stride);
            for (size_t x = 0; x < columns.size(); ++x)
                out[x] = s[columns[x]];
        }
    }

    void enlargeHalved(const uint8_t* source, int stride, uint8_t* out, int outStride) const;

  private:
    std::vector<int> columns, rows; // the source column of each column, row of each row
};
