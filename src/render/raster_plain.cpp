// The plain twins of the rasterizers: one loop over the pixels of a span, each pixel's
// coordinates formed from the span's (or run's) start values, every write checked against the
// buffer. Slow and obvious on purpose: they are the reference of the fast members.
#include "render/raster.h"
#include "render/raster_setup.h"

using namespace raster_detail;

namespace {

// Writes texel t at column x of the row unless the depth test (when used) fails.
template <Pixel P> void putTexel(int32_t row, int32_t x, float z, uint8_t t) {
    const RasterState& r = rasterState;
    if (x < 0 || x >= r.width) return;
    const int32_t i = row * r.width + x;
    if constexpr (P != Pixel::Plain) {
        if (!(z > r.depth[i])) return; // strict: an equal value does not draw
        r.depth[i] = z;
    }
    r.colour[i] = P == Pixel::DepthBlend ? r.blendTable[r.colour[i] * 256 + t] : t;
}

template <bool Blend>
void flat(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    RasterState& r = rasterState;
    if (!r.colour || (Blend && !r.blendTable)) return;
    walkTriangle<0, 0, false, false>(a, b, c, nullptr, [&](const SpanEdges<0>& s) {
        for (int32_t x = s.start; x < s.end; ++x) {
            if (x < 0 || x >= r.width) continue;
            uint8_t& p = r.colour[s.row * r.width + x];
            p = Blend ? r.blendTable[r.currentColour * 256 + p] : r.currentColour;
        }
    });
}

// Affine: U = ceil(start value) + k * ceil(d_u), the same for V; Z steps by d_z per pixel.
template <Pixel P>
void affine(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    if (!texturedReady<P>()) return;
    using L = AffineLayout<P>;
    constexpr int First = L::First, N = L::N, IU = L::IU, IV = L::IV;
    float d[N];
    walkTriangle<First, N, true, false>(a, b, c, d, [&](const SpanEdges<N>& s) {
        const float px = spanPrestep(s);
        const uint32_t u0 = uint32_t(ceilToInt(s.left.a[IU] + px * d[IU])); // 16.16
        const uint32_t v0 = uint32_t(ceilToInt(s.left.a[IV] + px * d[IV]));
        const uint32_t du = uint32_t(ceilToInt(d[IU])), dv = uint32_t(ceilToInt(d[IV]));
        float z = P == Pixel::Plain ? 0.0f : s.left.a[0] + px * d[0];
        for (int32_t k = 0; k < s.end - s.start; ++k) {
            const uint32_t u = u0 + uint32_t(k) * du, v = v0 + uint32_t(k) * dv;
            putTexel<P>(s.row, s.start + k, z, texel(rasterState.currentTexture, u, v));
            if constexpr (P != Pixel::Plain) z += d[0];
        }
    });
}

// Perspective: runs of Run pixels, the last one 1..Run pixels long and ending at the right edge.
// Each run's U, V are ceil(u * 65536) + k * step, its depth steps on from the run's start.
template <int Run, Pixel P>
void perspective(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    if (!texturedReady<P>()) return;
    float d[3];
    walkTriangle<2, 3, true, true>(a, b, c, d, [&](const SpanEdges<3>& s) {
        const float px = spanPrestep(s);
        const int32_t n = s.end - s.start;
        const int32_t lastRunStart = ((n - 1) / Run) * Run;
        float z0 = s.left.a[0] + px * d[0];
        const float u0 = s.left.a[1] + px * d[1], v0 = s.left.a[2] + px * d[2];
        float us = u0 / z0, vs = v0 / z0;
        float z1 = z0 + float(Run) * d[0];
        float u1 = u0 + float(Run) * d[1], v1 = v0 + float(Run) * d[2];
        float ue = 0.0f, ve = 0.0f, z = 0.0f;
        uint32_t ui = 0, vi = 0, du = 0, dv = 0;
        int32_t runStart = 0;
        for (int32_t k = 0; k < n; ++k) {
            if (k % Run == 0) { // a run begins: true u, v at its ends, linear steps within
                if (k > 0) {
                    us = ue, vs = ve, z0 = z1;
                    z1 += float(Run) * d[0], u1 += float(Run) * d[1], v1 += float(Run) * d[2];
                }
                float scale;
                bool steps = true;
                if (k < lastRunStart) {
                    ue = u1 / z1, ve = v1 / z1;
                    scale = 65536.0f / float(Run);
                } else {
                    const float ze = s.right.a[0] - d[0] + px * d[0];
                    ue = (s.right.a[1] - d[1]) / ze, ve = (s.right.a[2] - d[2]) / ze;
                    scale = rasterState.recip[n - k - 1];
                    steps = n - k > 1;
                }
                ui = uint32_t(ceilToInt(us * 65536.0f)); // 16.16
                vi = uint32_t(ceilToInt(vs * 65536.0f));
                du = steps ? uint32_t(ceilToInt((ue - us) * scale)) : 0;
                dv = steps ? uint32_t(ceilToInt((ve - vs) * scale)) : 0;
                z = z0;
                runStart = k;
            }
            const uint32_t j = uint32_t(k - runStart);
            putTexel<P>(s.row, s.start + k, z,
                        texel(rasterState.currentTexture, ui + j * du, vi + j * dv));
            z += d[0];
        }
    });
}

} // namespace

namespace plain {

const Rasterizer fillFlat = flat<false>, fillBlend = flat<true>;
const Rasterizer mapAffine = affine<Pixel::Plain>, mapAffineDepth = affine<Pixel::Depth>,
                 mapAffineDepthBlend = affine<Pixel::DepthBlend>;
const Rasterizer mapPerspective16 = perspective<16, Pixel::Plain>,
                 mapPerspective16Depth = perspective<16, Pixel::Depth>,
                 mapPerspective16DepthBlend = perspective<16, Pixel::DepthBlend>,
                 mapPerspective8 = perspective<8, Pixel::Plain>;

} // namespace plain
