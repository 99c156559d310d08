#pragma once
// The span rasterizers: nine members that fill one screen-space triangle into the bound
// target, one per drawing style of the render modes, and their plain per-pixel twins.
//
//   fillFlat                   current colour c                      (0x30, 0xA0)
//   fillBlend                  table[c][p], p the old pixel          (0x50, 0xA1)
//   mapAffine                  texel, u and v linear                 (0x31)
//   mapAffineDepth             texel, depth test                     (0x41)
//   mapAffineDepthBlend        table[p][texel], depth test           (0x61)
//   mapPerspective16           texel, u/z v/z corrected per 16 px    (0x32)
//   mapPerspective16Depth      as 0x32 with depth test               (0x42)
//   mapPerspective16DepthBlend table[p][texel], depth test           (0x62)
//   mapPerspective8            texel, corrected per 8 px             (0x34)
//
// Pixel (j, r) is sampled at the screen point (j, r); left and top edges are inclusive, right
// and bottom exclusive. Every float-to-integer conversion rounds up. Texture coordinates are
// 16.16 with an 8-bit integer part, so textures wrap every 256 texels. The depth test is
// strict: a value equal to the stored one does not draw (a larger 65536/z is nearer).
//
// Bounds: rows and columns outside the bound buffer are not drawn (the pixels inside are the
// same as if the buffer were larger); a triangle with a coordinate that is not finite or lies
// more than kRasterCoordinateLimit pixels from the origin draws nothing; a member whose
// colour buffer, depth buffer, texture or blend table is not bound draws nothing.
#include <cstdint>

// One input vertex. Flat fills read x, y; affine mappers also u, v in texels (and z = 1/z in
// the depth members); perspective mappers read z = 1/z, u = u/z and v = v/z.
struct ScreenVertex {
    float x, y, z, u, v;
};

// What the rasterizers read besides the vertices: bound by the render target, the blend table
// binding and the face drawers.
struct RasterState {
    uint8_t* colour = nullptr; // width x height bytes
    float* depth = nullptr;    // width x height floats of 65536/z, or none
    int32_t width = 0, height = 0;
    const uint8_t* blendTable = nullptr; // 256 x 256, entry [row][column] at row * 256 + column
    float recip[32] = {};                // recip[k] = 65535 / k, recip[0] = 65535
    uint8_t currentColour = 0;
    const uint8_t* currentTexture = nullptr; // 256 x 256, v selects the row
};

extern RasterState rasterState;

constexpr float kRasterCoordinateLimit = 16384.0f;

using Rasterizer = void (*)(const ScreenVertex&, const ScreenVertex&, const ScreenVertex&);

// Each member takes three vertices, in any order.
extern const Rasterizer fillFlat, fillBlend, mapAffine, mapAffineDepth, mapAffineDepthBlend,
    mapPerspective16, mapPerspective16Depth, mapPerspective16DepthBlend, mapPerspective8;

// fillFlat stores 64 bytes at a time, with byte masks, where the processor has AVX-512 (BW and
// VL) and BMI2 (haveFillFlat64), and 16 bytes at a time otherwise. fillFlat16 is always the
// 16-byte form; both write the same bytes.
extern const Rasterizer fillFlat16;
bool haveFillFlat64();

// The plain twins: the same set-up, then every pixel computed on its own from the span's start
// values (U = start + k * step in 32-bit wrap-around) with a bounds check per pixel. They are
// the reference the fast members are tested against.
namespace plain {
extern const Rasterizer fillFlat, fillBlend, mapAffine, mapAffineDepth, mapAffineDepthBlend,
    mapPerspective16, mapPerspective16Depth, mapPerspective16DepthBlend, mapPerspective8;
} // namespace plain

// Float to int32 rounding up, as every conversion inside the rasterizers does. A value outside
// the int32 range (or NaN) gives INT32_MIN, as the x86 conversions do.
inline int32_t ceilToInt(float value) {
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return INT32_MIN;
    const int32_t t = int32_t(value); // toward zero
    return t + (float(t) < value ? 1 : 0);
}
