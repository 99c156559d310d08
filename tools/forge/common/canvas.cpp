/*
 * Turns canvas values into palette indices, either the whole canvas or one value at a time. Both
 * scale v by count - 1 and round to a step, adding the Bayer threshold for the pixel's position
 * first when dithering.
 */
#include "forge/common/canvas.h"

#include <cmath>

namespace forge {

namespace {
// Bayer 4x4 thresholds, centred on 0: (m + 0.5) / 16 - 0.5.
constexpr float kBayer[4][4] = {{-0.46875f, 0.03125f, -0.34375f, 0.15625f},
                                {0.28125f, -0.21875f, 0.40625f, -0.09375f},
                                {-0.28125f, 0.21875f, -0.40625f, 0.09375f},
                                {0.46875f, -0.03125f, 0.34375f, -0.15625f}};
} // namespace

// The picture is written at the canvas's coordinates. Example: count 4 and v 0.5 give s 1.5; at
// (0,0) the threshold -0.46875 gives 1.03, so step 1, while at (1,0) +0.03125 gives 1.53, so step
// 2.
void toIndices(const Canvas& canvas, Picture& picture, int first, int count, bool dither) {
    const float steps = float(count - 1);
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            float v = canvas.at(x, y);
            v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
            float s = v * steps + (dither ? kBayer[y & 3][x & 3] : 0.0f);
            int step = int(std::lround(s));
            // Clamping after the dither keeps the index within first..first+count-1 when the
            // threshold pushes s below 0 or past the top.
            step = step < 0 ? 0 : step > count - 1 ? count - 1 : step;
            picture.at(x, y) = uint8_t(first + step);
        }
}

// The same result as one pixel of toIndices with dithering on.
uint8_t ditheredIndex(float v, int first, int count, int x, int y) {
    v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
    int step = int(std::lround(v * float(count - 1) + kBayer[y & 3][x & 3]));
    step = step < 0 ? 0 : step > count - 1 ? count - 1 : step;
    return uint8_t(first + step);
}

} // namespace forge
