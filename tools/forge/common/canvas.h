#pragma once
// Canvas: a grid of floats (usually 0..1, a brightness or a blend weight) that the forge paints
// shapes, gradients and noise into before turning it into palette indices.
//
//   Canvas c(w, h, fill)
//   c.at(x, y)                    the value (x, y in range)
//   c.wrapped(x, y)               the value with x and y taken modulo the size
//   toIndices(c, picture, first, count, dither)
//                                 every value v (clamped to 0..1) becomes index
//                                 first + v x (count - 1), rounded, or with a 4x4 ordered dither
//                                 spread over the neighbouring steps (smooth ramps in few
//                                 colours); the picture must have the canvas's size
#include "forge/common/picture.h"

#include <vector>

namespace forge {

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<float> values;

    Canvas() = default;
    Canvas(int w, int h, float fill = 0.0f)
        : width(w), height(h), values(size_t(w) * size_t(h), fill) {}
    float& at(int x, int y) { return values[size_t(y) * size_t(width) + size_t(x)]; }
    float at(int x, int y) const { return values[size_t(y) * size_t(width) + size_t(x)]; }
    float wrapped(int x, int y) const {
        x %= width;
        y %= height;
        return at(x < 0 ? x + width : x, y < 0 ? y + height : y);
    }
};

void toIndices(const Canvas& canvas, Picture& picture, int first, int count, bool dither);

// One value v (clamped to 0..1) as index first + v x (count - 1), spread over the neighbouring
// steps by the 4x4 ordered dither at (x, y).
uint8_t ditheredIndex(float v, int first, int count, int x, int y);

} // namespace forge
