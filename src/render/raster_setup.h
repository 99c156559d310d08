#pragma once
// The triangle set-up shared by the rasterizers and their plain twins: vertex order, side,
// edge steppers, the per-triangle gradients and the walk over the rows. Each member supplies
// only its span. Attributes are a run of N floats of ScreenVertex starting at First (u, v for
// the affine mappers; 1/z, u, v for the depth and perspective mappers), held times 65536.
#include "render/raster.h"

#include <cmath>
#include <utility>

namespace raster_detail {

inline float attribute(const ScreenVertex& p, int index) {
    const float fields[5] = {p.x, p.y, p.z, p.u, p.v};
    return fields[index];
}

// What a textured member does per pixel: write the texel, or test depth first, or also blend.
enum class Pixel { Plain, Depth, DepthBlend };

// Whether everything a textured member reads is bound.
template <Pixel P> bool texturedReady() {
    const RasterState& r = rasterState;
    return r.colour && r.currentTexture && (P == Pixel::Plain || r.depth) &&
           (P != Pixel::DepthBlend || r.blendTable);
}

// The affine mappers' attributes: u, v (fields 3, 4), and 1/z before them in the depth members.
template <Pixel P> struct AffineLayout {
    static constexpr int First = P == Pixel::Plain ? 3 : 2;
    static constexpr int N = P == Pixel::Plain ? 2 : 3;
    static constexpr int IU = N - 2, IV = N - 1;
};

template <int N> struct EdgeStepper {
    int32_t row = 0, rows = 0;
    float x = 0.0f, xStep = 0.0f;
    float a[N > 0 ? N : 1] = {}, da[N > 0 ? N : 1] = {}; // times 65536
};

template <int First, int N> EdgeStepper<N> makeEdge(const ScreenVertex& p, const ScreenVertex& q) {
    EdgeStepper<N> e;
    e.row = ceilToInt(p.y);
    e.rows = ceilToInt(q.y) - e.row;
    if (e.rows <= 0) return e; // never drawn; spares a division by zero
    const float dy = q.y - p.y;
    const float prestep = float(e.row) - p.y;
    e.xStep = (q.x - p.x) / dy;
    e.x = p.x + prestep * e.xStep;
    for (int k = 0; k < N; ++k) {
        const float pa = attribute(p, First + k);
        const float d = (attribute(q, First + k) - pa) / dy;
        e.da[k] = d * 65536.0f;
        e.a[k] = (pa + prestep * d) * 65536.0f;
    }
    return e;
}

template <int N> inline void stepEdge(EdgeStepper<N>& e, bool attributes) {
    e.x += e.xStep;
    if (attributes)
        for (int k = 0; k < N; ++k)
            e.a[k] += e.da[k];
}

inline bool usable(const ScreenVertex& p) {
    return std::fabs(p.x) <= kRasterCoordinateLimit && std::fabs(p.y) <= kRasterCoordinateLimit;
}

// Per-pixel change in x of each attribute, times 65536. False for a degenerate triangle
// (ceil(den) = 0, that is -1 < den <= 0).
template <int First, int N>
bool gradients(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2, float* d) {
    const float den = (v1.x - v2.x) * (v0.y - v2.y) - (v0.x - v2.x) * (v1.y - v2.y);
    if (ceilToInt(den) == 0) return false;
    const float s = 65536.0f / den;
    for (int k = 0; k < N; ++k) {
        const float a0 = attribute(v0, First + k), a1 = attribute(v1, First + k),
                    a2 = attribute(v2, First + k);
        d[k] = ((a1 - a2) * (v0.y - v2.y) - (a0 - a2) * (v1.y - v2.y)) * s;
    }
    return true;
}

// What a span sees: its row, columns [start, end) and the two edges at that row.
template <int N> struct SpanEdges {
    int32_t row, start, end;
    const EdgeStepper<N>& left;
    const EdgeStepper<N>& right;
};

// Orders usable vertices top to bottom by their rounded-up y (v0 top, y0 its row); false when
// a vertex is not usable or the triangle covers no row.
inline bool sortRows(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                     const ScreenVertex*& v0, const ScreenVertex*& v1, const ScreenVertex*& v2,
                     int32_t& y0) {
    if (!usable(a) || !usable(b) || !usable(c)) return false;
    v0 = &a, v1 = &b, v2 = &c;
    y0 = ceilToInt(a.y);
    int32_t y1 = ceilToInt(b.y), y2 = ceilToInt(c.y);
    if (y1 < y0) std::swap(v0, v1), std::swap(y0, y1);
    if (y2 < y1) std::swap(v1, v2), std::swap(y1, y2);
    if (y1 < y0) std::swap(v0, v1), std::swap(y0, y1);
    return y0 != y2;
}

// Sorts, sets the edges up and calls span(SpanEdges) for every row inside the bound buffer with
// a non-empty span. Rows above the buffer are stepped over; the walk ends at its bottom.
// gradient[] receives the per-pixel gradients when Textured; false means nothing is drawn.
template <int First, int N, bool Textured, bool RightAttributes, class Span>
void walkTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                  float* gradient, Span&& span) {
    const ScreenVertex *v0, *v1, *v2;
    int32_t y0;
    if (!sortRows(a, b, c, v0, v1, v2, y0)) return;
    if (Textured && !gradients<First, N>(*v0, *v1, *v2, gradient)) return;

    const int32_t side =
        ceilToInt((v2->x - v0->x) * (v1->y - v0->y) - (v1->x - v0->x) * (v2->y - v0->y));
    const bool longLeft = side < 0;
    EdgeStepper<N> longEdge = makeEdge<First, N>(*v0, *v2);
    EdgeStepper<N> shortEdges[2] = {makeEdge<First, N>(*v0, *v1), makeEdge<First, N>(*v1, *v2)};
    const int32_t height = rasterState.height;
    int32_t row = y0;
    for (EdgeStepper<N>& shortEdge : shortEdges) {
        EdgeStepper<N>& left = longLeft ? longEdge : shortEdge;
        EdgeStepper<N>& right = longLeft ? shortEdge : longEdge;
        for (; shortEdge.rows > 0; --shortEdge.rows, ++row) {
            if (row >= height) return;
            if (row >= 0) {
                const int32_t start = ceilToInt(left.x), end = ceilToInt(right.x);
                if (end - start > 0) span(SpanEdges<N>{row, start, end, left, right});
            }
            stepEdge(left, true);
            stepEdge(right, RightAttributes);
        }
    }
}

// The span's start value of each attribute: the left edge's value plus px steps, with
// px = ceil(left x) - left x the distance to the first sampled pixel.
template <int N> inline float spanPrestep(const SpanEdges<N>& s) {
    return float(s.start) - s.left.x;
}

// Texel of 16.16 coordinates: the low 8 bits of each integer part.
inline uint8_t texel(const uint8_t* texture, uint32_t u, uint32_t v) {
    return texture[((v >> 16) & 255u) * 256u + ((u >> 16) & 255u)];
}

} // namespace raster_detail
