/*
 * Three independent passes over 320x200 frames of one byte per pixel. The first draws a framed
 * quarter-size copy of the frame into the frame itself. The second blends each pixel with the next
 * one through a 256x256 lookup table. The third dissolves the frame to one colour by threshold.
 * The two helpers fill straight runs of one colour without bounds checks, so drawThumbnail checks
 * its area first.
 */
#include "effects/grupname/frame_ops.h"

#include <cstring>

namespace {

void horizontal(uint8_t* frame, int row, int fromColumn, int length, uint8_t colour) {
    std::memset(frame + row * kFrameWidth + fromColumn, colour, size_t(length));
}

void vertical(uint8_t* frame, int column, int fromRow, int length, uint8_t colour) {
    for (int r = 0; r < length; ++r)
        frame[(fromRow + r) * kFrameWidth + column] = colour;
}

} // namespace

void drawThumbnail(uint8_t* frame, int x, int y, uint8_t green, uint8_t cyan) {
    // The box and its two-pixel frame must lie inside the picture.
    if (x < 2 || y < 2 || x + kThumbnailWidth + 2 > kFrameWidth ||
        y + kThumbnailHeight + 2 > kFrameHeight)
        return;
    for (int r = 0; r < kThumbnailHeight; ++r) {
        uint8_t* out = frame + (y + r) * kFrameWidth + x;
        // Takes every fourth pixel of every fourth row: thumbnail pixel (row 2, column 3) comes
        // from frame row 8, column 12.
        const uint8_t* in = frame + 4 * r * kFrameWidth;
        for (int c = 0; c < kThumbnailWidth; ++c)
            out[c] = in[4 * c];
    }
    // The outer ring sits two pixels out and the inner ring one pixel out, so 84 = 2 + 80 + 2.
    // Rows y + 50 and y + 51 lie just below the last thumbnail row, y + 49. The outer columns are
    // green and drawn after the rows, so the outer corners end up green.
    horizontal(frame, y - 2, x - 2, 84, cyan);
    horizontal(frame, y + 51, x - 2, 84, cyan);
    horizontal(frame, y - 1, x - 1, 82, cyan);
    horizontal(frame, y + 50, x - 1, 82, cyan);
    vertical(frame, x - 2, y - 2, 54, green);
    vertical(frame, x + 81, y - 2, 54, green);
    vertical(frame, x - 1, y - 1, 52, cyan);
    vertical(frame, x + 80, y - 1, 52, cyan);
}

void blendRightNeighbour(const uint8_t* src, uint8_t* dst, const uint8_t* mix) {
    // Increasing order keeps the in-place case exact: src[k + 1] is still unwritten at k.
    uint32_t here = src[0];
    for (int k = 0; k < kFramePixels - 1; ++k) {
        const uint32_t right = src[k + 1];
        // The right pixel is the high byte of the index: with here = 3 and right = 7 the pass
        // reads mix[7 x 256 + 3] = mix[1795].
        dst[k] = mix[(right << 8) | here];
        here = right;
    }
    dst[kFramePixels - 1] = mix[here]; // the right neighbour of the last pixel is 0
}

void dissolveToColour(const uint8_t* src, const uint8_t* threshold, int level, uint8_t colour,
                      uint8_t* dst) {
    for (int i = 0; i < kFramePixels; ++i)
        dst[i] = threshold[i] < level ? colour : src[i];
}
