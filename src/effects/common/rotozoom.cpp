/*
 * Draws a rotated and scaled picture into the whole 320x200 buffer in four variants, which differ
 * in source size, wrapping, transparency and rounding of the steps. Each entry first calls
 * prepare, which maps three screen corners through the rotation and scale into 16.16 source
 * positions and derives one pixel step and one row step. It then calls run, which takes the
 * bounded walk when sourceSize is below the variant's full index range and the unchecked walk
 * otherwise. The wrap and transparency choices are template parameters, so the inner loop carries
 * no branches for them.
 */
#include "effects/common/rotozoom.h"

#include <cmath>

int32_t truncateToInt32(float value) {
    // The negated test also catches NaN, for which every comparison is false. 2147483648 is exact
    // in float, so it bounds the int32 range.
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) return INT32_MIN;
    return int32_t(value);
}

int32_t roundToInt32(float value) {
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) return INT32_MIN;
    return int32_t(std::nearbyint(value)); // default rounding mode: nearest, ties to even
}

namespace {

enum class Wrap { Square256, Flat320, Flat512 };

struct Corners {
    float x[3], y[3]; // top-left, top-right, bottom-left in source units at scale 1
};
constexpr Corners kCorners256 = {{-128, 128, -128}, {80, 80, -80}};
constexpr Corners kCorners320 = {{-160, 160, -160}, {100, 100, -100}};
constexpr Corners kCorners512 = {{-256, 256, -256}, {256, 256, -256}};

// Maps the three corners and forms start and steps, all in single precision.
void prepare(Rotozoom& r, const Corners& corners, bool nearest) {
    // The factor is 2 pi / 360, so an angle of 90 gives a = pi/2, sine 1 and cosine 0.
    const float a = r.angle * 6.2831855f * 0.0027777778f; // degrees to radians
    r.sine = std::sin(a);
    r.cosine = std::cos(a);
    const float s = r.scale * 65535.0f;
    const float cu = r.centreU * 65535.0f;
    const float cv = r.centreV * 65535.0f;
    for (int k = 0; k < 3; ++k) {
        const float xs = corners.x[k] * s;
        const float ys = corners.y[k] * s;
        // At angle 0 the top-left of kCorners256 maps to U = cu - 128s and V = cv - 80s, while the
        // bottom-left gets cv + 80s. So V grows down the screen.
        r.cornerU[k] = xs * r.cosine + ys * r.sine + cu;
        r.cornerV[k] = xs * r.sine - ys * r.cosine + cv;
    }
    // The steps are the corner differences spread over 320 columns and 200 rows. At angle 0 and
    // scale 1 the 256 variant's pixel step is 256 x 65535 / 320 = 52428, just under 0.8 source
    // pixel.
    const float pixelU = (r.cornerU[1] - r.cornerU[0]) * 0.003125f; // 1/320
    const float pixelV = (r.cornerV[1] - r.cornerV[0]) * 0.003125f;
    const float rowU = (r.cornerU[2] - r.cornerU[0]) * 0.005f; // 1/200
    const float rowV = (r.cornerV[2] - r.cornerV[0]) * 0.005f;
    // The two 256 variants truncate, and the 320 and 512 variants round to nearest.
    int32_t (*convert)(float) = nearest ? roundToInt32 : truncateToInt32;
    r.startU = convert(r.cornerU[0]);
    r.startV = convert(r.cornerV[0]);
    r.pixelStepU = convert(pixelU);
    r.pixelStepV = convert(pixelV);
    r.rowStepU = convert(rowU);
    r.rowStepV = convert(rowV);
}

// u and v are 16.16; their whole parts are the arithmetic shift by 16.
template <Wrap wrap> inline uint32_t sourceIndex(uint32_t u, uint32_t v) {
    if constexpr (wrap == Wrap::Square256) {
        // Both whole parts wrap to 0..255: bits 16..23 of v land at bits 8..15 and bits 16..23 of
        // u at bits 0..7, giving 256 x row + column.
        return ((v >> 8) & 0xFF00u) | ((u >> 16) & 0xFFu);
    } else {
        // The signed shift keeps negative positions negative. The mask then wraps the flat index
        // through the whole source, not row by row.
        const uint32_t wu = uint32_t(int32_t(u) >> 16);
        const uint32_t wv = uint32_t(int32_t(v) >> 16);
        if constexpr (wrap == Wrap::Flat320)
            return (320u * wv + wu) & 0xFFFFu;
        else
            return (512u * wv + wu) & 0x3FFFFu;
    }
}

template <Wrap wrap, bool transparent, bool bounded> void walk(const Rotozoom& r) {
    const uint8_t* src = r.source;
    const uint32_t size = r.sourceSize;
    uint8_t* dst = r.destination;
    // The positions are kept unsigned so that adding steps wraps in 32 bits instead of overflowing
    // a signed value.
    uint32_t rowU = uint32_t(r.startU), rowV = uint32_t(r.startV); // 16.16, wrapping
    const uint32_t du = uint32_t(r.pixelStepU), dv = uint32_t(r.pixelStepV);
    for (int y = 0; y < kRotozoomHeight; ++y) {
        uint32_t u = rowU, v = rowV;
        for (int x = 0; x < kRotozoomWidth; ++x) {
            const uint32_t index = sourceIndex<wrap>(u, v);
            uint8_t colour;
            if constexpr (bounded)
                colour = index < size ? src[index] : 0;
            else
                colour = src[index];
            // In the transparent variants colour 0 leaves the destination pixel as it was.
            if (!transparent || colour != 0) dst[x] = colour;
            u += du;
            v += dv;
        }
        dst += kRotozoomWidth;
        rowU += uint32_t(r.rowStepU);
        rowV += uint32_t(r.rowStepV);
    }
}

template <Wrap wrap, bool transparent> void run(Rotozoom& r, uint32_t fullSize) {
    // The unchecked walk runs only when every index the mask can produce lies inside the source.
    if (r.sourceSize >= fullSize)
        walk<wrap, transparent, false>(r);
    else
        walk<wrap, transparent, true>(r);
}

} // namespace

void rotozoom256(Rotozoom& r) {
    prepare(r, kCorners256, false);
    run<Wrap::Square256, true>(r, 65536);
}

void rotozoom256Opaque(Rotozoom& r) {
    prepare(r, kCorners256, false);
    run<Wrap::Square256, false>(r, 65536);
}

void rotozoom320(Rotozoom& r) {
    prepare(r, kCorners320, true);
    run<Wrap::Flat320, false>(r, 65536);
}

void rotozoom512(Rotozoom& r) {
    prepare(r, kCorners512, true);
    run<Wrap::Flat512, true>(r, 262144);
}
