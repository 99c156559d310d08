// The fast span rasterizers. State is set once per triangle and span; the pixel loops are a few
// integer additions per pixel. A span that crosses the buffer's left or right side runs the
// same loop with a column check per pixel.
#include "render/raster.h"
#include "render/raster_setup.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace raster_detail;

RasterState rasterState;

namespace {

// Texels of an undepth-tested run, four at a time: U and V of pixel k are u + k·du and
// v + k·dv in 32-bit wrap-around, exactly what k additions give, so four lanes step by 4·du.
// Returns the number of pixels drawn (a multiple of four); the caller draws the rest.
inline int32_t texelQuads(uint8_t* dst, const uint8_t* texture, int32_t count, uint32_t u,
                          uint32_t v, uint32_t du, uint32_t dv) {
#if defined(__SSE2__)
    const int32_t quads = count & ~3;
    __m128i lu = _mm_setr_epi32(int(u), int(u + du), int(u + 2 * du), int(u + 3 * du));
    __m128i lv = _mm_setr_epi32(int(v), int(v + dv), int(v + 2 * dv), int(v + 3 * dv));
    const __m128i su = _mm_set1_epi32(int(4 * du)), sv = _mm_set1_epi32(int(4 * dv));
    const __m128i rowMask = _mm_set1_epi32(0xFF00), columnMask = _mm_set1_epi32(0xFF);
    alignas(16) uint32_t index[4];
    for (int32_t k = 0; k < quads; k += 4) {
        const __m128i row = _mm_and_si128(_mm_srli_epi32(lv, 8), rowMask);
        const __m128i column = _mm_and_si128(_mm_srli_epi32(lu, 16), columnMask);
        _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_or_si128(row, column));
        dst[k] = texture[index[0]];
        dst[k + 1] = texture[index[1]];
        dst[k + 2] = texture[index[2]];
        dst[k + 3] = texture[index[3]];
        lu = _mm_add_epi32(lu, su);
        lv = _mm_add_epi32(lv, sv);
    }
    return quads;
#else
    return 0;
#endif
}

// count pixels from buffer index i (column x) on: U, V are 16.16 and step by du, dv; the depth
// value z steps by dz whether the pixel is drawn or not.
template <Pixel P, bool Guarded>
inline void texelRun(int32_t i, int32_t x, int32_t count, float z, float dz, uint32_t u, uint32_t v,
                     uint32_t du, uint32_t dv) {
    const RasterState& r = rasterState;
    uint8_t* const colour = r.colour;
    float* const depth = r.depth;
    const uint8_t* const texture = r.currentTexture;
    const uint8_t* const table = r.blendTable;
    const uint32_t width = uint32_t(r.width);
    if constexpr (P == Pixel::Plain && !Guarded) {
        const int32_t done = texelQuads(colour + i, texture, count, u, v, du, dv);
        i += done, x += done, count -= done;
        u += uint32_t(done) * du, v += uint32_t(done) * dv;
    }
    for (const int32_t end = i + count; i < end; ++i, ++x) {
        if (!Guarded || uint32_t(x) < width) {
            const uint8_t t = texture[((v >> 8) & 0xFF00u) | ((u >> 16) & 0xFFu)];
            if constexpr (P == Pixel::Plain) {
                colour[i] = t;
            } else if (z > depth[i]) { // strict: an equal value does not draw
                depth[i] = z;
                colour[i] = P == Pixel::Depth ? t : table[colour[i] * 256u + t];
            }
        }
        if constexpr (P != Pixel::Plain) z += dz;
        u += du;
        v += dv;
    }
}

// Byte (odd length), 16-bit word (bit 1 of the length), then the whole 32-bit words of the
// colour; memset writes those words' bytes with the widest stores the machine has.
inline void fillSpan(uint8_t* p, int32_t n, uint8_t c) {
    if (n & 1) *p++ = c;
    if (n & 2) {
        const uint16_t w = uint16_t(c * 0x0101u);
        std::memcpy(p, &w, 2);
        p += 2;
    }
    std::memset(p, c, size_t(n & ~3));
}

template <bool Blend>
void flat(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    const RasterState& r = rasterState;
    if (!r.colour || (Blend && !r.blendTable)) return;
    const uint8_t colour = r.currentColour;
    walkTriangle<0, 0, false, false>(a, b, c, nullptr, [&](const SpanEdges<0>& s) {
        const int32_t start = s.start < 0 ? 0 : s.start;
        const int32_t end = s.end > r.width ? r.width : s.end;
        if (end <= start) return;
        uint8_t* p = r.colour + s.row * r.width + start;
        if constexpr (Blend) {
            const uint8_t* row = r.blendTable + colour * 256; // the face colour selects the row
            for (uint8_t* e = p + (end - start); p < e; ++p)
                *p = row[*p];
        } else {
            fillSpan(p, end - start, colour);
        }
    });
}

template <Pixel P>
void affine(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    if (!texturedReady<P>()) return;
    using L = AffineLayout<P>;
    constexpr int First = L::First, N = L::N, IU = L::IU, IV = L::IV;
    float d[N];
    const int32_t width = rasterState.width;
    walkTriangle<First, N, true, false>(a, b, c, d, [&](const SpanEdges<N>& s) {
        const float px = spanPrestep(s);
        const uint32_t u = uint32_t(ceilToInt(s.left.a[IU] + px * d[IU])); // 16.16
        const uint32_t v = uint32_t(ceilToInt(s.left.a[IV] + px * d[IV]));
        const uint32_t du = uint32_t(ceilToInt(d[IU])), dv = uint32_t(ceilToInt(d[IV]));
        const float z = P == Pixel::Plain ? 0.0f : s.left.a[0] + px * d[0];
        const float dz = P == Pixel::Plain ? 0.0f : d[0];
        const int32_t i = s.row * width + s.start, n = s.end - s.start;
        if (s.start >= 0 && s.end <= width)
            texelRun<P, false>(i, s.start, n, z, dz, u, v, du, dv);
        else
            texelRun<P, true>(i, s.start, n, z, dz, u, v, du, dv);
    });
}

// One span of the perspective mappers: full runs of Run pixels divided at both ends, then a
// last run of 1..Run pixels that ends at the right edge and takes its step from recip.
template <int Run, Pixel P, bool Guarded>
void perspectiveSpan(const SpanEdges<3>& s, const float* d) {
    const float px = spanPrestep(s);
    const int32_t n = s.end - s.start;
    int32_t full = n / Run, rest = n % Run;
    if (rest == 0) --full, rest = Run;
    const float runZ = float(Run) * d[0], runU = float(Run) * d[1], runV = float(Run) * d[2];
    constexpr float kRunScale = 65536.0f / float(Run);
    float z0 = s.left.a[0] + px * d[0];
    const float u0 = s.left.a[1] + px * d[1], v0 = s.left.a[2] + px * d[2];
    float us = u0 / z0, vs = v0 / z0;
    float z1 = z0 + runZ, u1 = u0 + runU, v1 = v0 + runV;
    int32_t i = s.row * rasterState.width + s.start, x = s.start;
    for (; full > 0; --full, i += Run, x += Run) {
        const float ue = u1 / z1, ve = v1 / z1;
        texelRun<P, Guarded>(i, x, Run, z0, d[0], uint32_t(ceilToInt(us * 65536.0f)),
                             uint32_t(ceilToInt(vs * 65536.0f)),
                             uint32_t(ceilToInt((ue - us) * kRunScale)),
                             uint32_t(ceilToInt((ve - vs) * kRunScale)));
        us = ue, vs = ve, z0 = z1;
        z1 += runZ, u1 += runU, v1 += runV;
    }
    uint32_t du = 0, dv = 0;
    if (rest > 1) {
        const float ze = s.right.a[0] - d[0] + px * d[0];
        const float ue = (s.right.a[1] - d[1]) / ze, ve = (s.right.a[2] - d[2]) / ze;
        du = uint32_t(ceilToInt((ue - us) * rasterState.recip[rest - 1]));
        dv = uint32_t(ceilToInt((ve - vs) * rasterState.recip[rest - 1]));
    }
    texelRun<P, Guarded>(i, x, rest, z0, d[0], uint32_t(ceilToInt(us * 65536.0f)),
                         uint32_t(ceilToInt(vs * 65536.0f)), du, dv);
}

template <int Run, Pixel P>
void perspective(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    if (!texturedReady<P>()) return;
    float d[3];
    const int32_t width = rasterState.width;
    walkTriangle<2, 3, true, true>(a, b, c, d, [&](const SpanEdges<3>& s) {
        if (s.start >= 0 && s.end <= width)
            perspectiveSpan<Run, P, false>(s, d);
        else
            perspectiveSpan<Run, P, true>(s, d);
    });
}

} // namespace

const Rasterizer fillFlat = flat<false>, fillBlend = flat<true>;
const Rasterizer mapAffine = affine<Pixel::Plain>, mapAffineDepth = affine<Pixel::Depth>,
                 mapAffineDepthBlend = affine<Pixel::DepthBlend>;
const Rasterizer mapPerspective16 = perspective<16, Pixel::Plain>,
                 mapPerspective16Depth = perspective<16, Pixel::Depth>,
                 mapPerspective16DepthBlend = perspective<16, Pixel::DepthBlend>,
                 mapPerspective8 = perspective<8, Pixel::Plain>;
