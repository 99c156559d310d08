// The fast span rasterizers. They compute exactly what their plain twins compute, with the work
// rearranged:
// - An edge keeps x, 1/z, u and v in the four lanes of one SSE register; one packed division
//   gives the four per-row steps and one packed addition steps them. Each lane performs the
//   same single-precision operations, in the same order, as the twin's scalar code, so every
//   value has the same bits (the build forbids contracting a multiply and an add). Span starts,
//   run ends and their ceilings go the same way, four lanes at a time.
// - Per-triangle values (the affine texture steps and their lane offsets) are formed once.
// - Undepth-tested texels go four at a time (indices in SSE lanes); the affine depth members
//   test four pixels with one packed comparison and select the stores by its mask; the
//   perspective depth runs (16 pixels and less) test one pixel after the other without a
//   branch. Where a group of four reaches past the span, the pixels past it are read and
//   written back unchanged (never past the buffer's end).
// - Flat spans are filled with overlapping 16-byte stores instead of a memset call, or with
//   64-byte stores (one with a byte mask for a span of up to 64 pixels) where the processor has
//   AVX-512; the row ends are clamped to the buffer's columns in the lanes, before rounding.
// - A span that crosses the buffer's left or right side runs a loop with a column check.
#include "render/raster.h"
#include "render/raster_setup.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

RasterState rasterState;

// Without SSE2 (not an x86-64 processor) the plain twins are the rasterizers: slower, same bytes.
// Each member calls its twin, so the pointers are constants whatever the order of initialisation.
#if !defined(__SSE2__)
template <const Rasterizer& Twin>
void viaTwin(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    Twin(a, b, c);
}

const Rasterizer fillFlat = viaTwin<plain::fillFlat>, fillBlend = viaTwin<plain::fillBlend>;
const Rasterizer fillFlat16 = viaTwin<plain::fillFlat>;
bool haveFillFlat64() {
    return false;
}
const Rasterizer mapAffine = viaTwin<plain::mapAffine>,
                 mapAffineDepth = viaTwin<plain::mapAffineDepth>,
                 mapAffineDepthBlend = viaTwin<plain::mapAffineDepthBlend>;
const Rasterizer mapPerspective16 = viaTwin<plain::mapPerspective16>,
                 mapPerspective16Depth = viaTwin<plain::mapPerspective16Depth>,
                 mapPerspective16DepthBlend = viaTwin<plain::mapPerspective16DepthBlend>,
                 mapPerspective8 = viaTwin<plain::mapPerspective8>;
#else

#include <emmintrin.h>
#if defined(__x86_64__) && defined(__GNUC__)
#define VELMORA_FLAT_AVX512 1 // built for every x86-64 and chosen when the processor has it
#include <immintrin.h>
#endif

using namespace raster_detail;

namespace {

// ceilToInt on four lanes, with the same results: INT32_MIN out of range or for NaN, which is
// what the truncating conversion gives there.
inline __m128i ceil4(__m128 value) {
    const __m128i t = _mm_cvttps_epi32(value); // toward zero
    const __m128i below = _mm_castps_si128(_mm_cmplt_ps(_mm_cvtepi32_ps(t), value));
    const __m128i invalid = _mm_cmpeq_epi32(t, _mm_set1_epi32(INT32_MIN));
    return _mm_sub_epi32(t, _mm_andnot_si128(invalid, below)); // t + 1 where t < value
}

// ceilToInt on four lanes known to lie well inside the int32 range (the usable coordinates, or
// values clamped to the buffer's columns): the truncation, plus one where it fell below.
inline __m128i ceilInRange(__m128 value) {
    const __m128i t = _mm_cvttps_epi32(value);
    return _mm_sub_epi32(t, _mm_castps_si128(_mm_cmplt_ps(_mm_cvtepi32_ps(t), value)));
}

template <int K> inline float lane(__m128 v) {
    return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(K, K, K, K)));
}
template <int K> inline int32_t lane(__m128i v) {
    return _mm_cvtsi128_si32(_mm_shuffle_epi32(v, _MM_SHUFFLE(K, K, K, K)));
}

// The lanes of a vertex: x, 1/z, u, v (lane 0 only carries x).
inline __m128 lanes(const ScreenVertex& p) {
    return _mm_setr_ps(p.x, p.z, p.u, p.v);
}

// An edge from its upper end P to its lower end Q, as EdgeStepper: x in lane 0 and, when the
// member interpolates attributes, 1/z, u, v times 65536 in lanes 1..3.
struct Edge {
    int32_t row = 0, rows = 0;
    __m128 at = _mm_setzero_ps(), step = _mm_setzero_ps();
};

template <bool Attributes> Edge makeEdge(const ScreenVertex& p, const ScreenVertex& q) {
    Edge e;
    e.row = ceilToInt(p.y);
    e.rows = ceilToInt(q.y) - e.row;
    if (e.rows <= 0) return e; // never drawn; spares a division by zero
    const float dy = q.y - p.y;
    const float prestep = float(e.row) - p.y;
    if constexpr (Attributes) {
        // x step = (Q.x - P.x) / dy, x = P.x + prestep * x step; a step = (Q.a - P.a) / dy
        // * 65536, a = (P.a + prestep * (Q.a - P.a) / dy) * 65536. Lane 0 is scaled by 1.
        const __m128 scale = _mm_setr_ps(1.0f, 65536.0f, 65536.0f, 65536.0f);
        const __m128 from = lanes(p);
        const __m128 d = _mm_div_ps(_mm_sub_ps(lanes(q), from), _mm_set1_ps(dy));
        e.at = _mm_mul_ps(_mm_add_ps(from, _mm_mul_ps(_mm_set1_ps(prestep), d)), scale);
        e.step = _mm_mul_ps(d, scale);
    } else {
        const float xStep = (q.x - p.x) / dy;
        e.at = _mm_set_ss(p.x + prestep * xStep);
        e.step = _mm_set_ss(xStep);
    }
    return e;
}

// A triangle after the shared set-up: its edges, the side of the long edge, the first row and
// (textured members) the per-pixel gradients of 1/z, u, v times 65536 in lanes 1..3.
struct Triangle {
    Edge longEdge, shortEdges[2];
    bool longLeft = false;
    int32_t firstRow = 0;
    __m128 gradient = _mm_setzero_ps();
};

// x, y of a vertex in lanes 0, 1.
inline __m128 xy(const ScreenVertex& p) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&p.x)));
}

// sortRows with the usable test and the three rows' ceilings done in lanes: the same order and
// result. A comparison with NaN is false, so NaN is not usable, as there.
inline bool orderRows(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                      const ScreenVertex*& v0, const ScreenVertex*& v1, const ScreenVertex*& v2,
                      int32_t (&y)[3]) {
    const __m128 ab = _mm_movelh_ps(xy(a), xy(b)), cc = _mm_movelh_ps(xy(c), xy(c));
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)),
                 limit = _mm_set1_ps(kRasterCoordinateLimit);
    const __m128 usable = _mm_and_ps(_mm_cmple_ps(_mm_and_ps(ab, magnitude), limit),
                                     _mm_cmple_ps(_mm_and_ps(cc, magnitude), limit));
    if (_mm_movemask_ps(usable) != 15) return false;
    const __m128i rows = ceilInRange(_mm_shuffle_ps(ab, cc, _MM_SHUFFLE(1, 1, 3, 1)));
    v0 = &a, v1 = &b, v2 = &c;
    int32_t y0 = _mm_cvtsi128_si32(rows), y1 = lane<1>(rows), y2 = lane<2>(rows);
    if (y1 < y0) std::swap(v0, v1), std::swap(y0, y1);
    if (y2 < y1) std::swap(v1, v2), std::swap(y1, y2);
    if (y1 < y0) std::swap(v0, v1), std::swap(y0, y1);
    y[0] = y0, y[1] = y1, y[2] = y2;
    return y0 != y2;
}

// The set-up of walkTriangle; false when nothing is drawn.
template <bool Textured>
bool setUp(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, Triangle& t) {
    const ScreenVertex *v0, *v1, *v2;
    int32_t y[3];
    if (!orderRows(a, b, c, v0, v1, v2, y)) return false;
    if constexpr (Textured) {
        const float den = (v1->x - v2->x) * (v0->y - v2->y) - (v0->x - v2->x) * (v1->y - v2->y);
        if (ceilToInt(den) == 0) return false; // degenerate
        const __m128 s = _mm_set1_ps(65536.0f / den);
        const __m128 a0 = lanes(*v0), a1 = lanes(*v1), a2 = lanes(*v2);
        const __m128 d02 = _mm_set1_ps(v0->y - v2->y), d12 = _mm_set1_ps(v1->y - v2->y);
        // ((a1 - a2)(y0 - y2) - (a0 - a2)(y1 - y2)) * s
        t.gradient = _mm_mul_ps(
            _mm_sub_ps(_mm_mul_ps(_mm_sub_ps(a1, a2), d02), _mm_mul_ps(_mm_sub_ps(a0, a2), d12)),
            s);
    }
    const int32_t side =
        ceilToInt((v2->x - v0->x) * (v1->y - v0->y) - (v1->x - v0->x) * (v2->y - v0->y));
    t.longLeft = side < 0;
    t.longEdge = makeEdge<Textured>(*v0, *v2);
    t.shortEdges[0] = makeEdge<Textured>(*v0, *v1);
    t.shortEdges[1] = makeEdge<Textured>(*v1, *v2);
    t.firstRow = y[0];
    return true;
}

// The rows of walkTriangle: span(row, start, end, left, right) for every row inside the bound
// buffer with a non-empty span, left and right being the edges' lanes at that row. The edges
// live in registers; the loop is written once for each side of the long edge.
template <bool LongLeft, class Span> void walkHalves(const Triangle& t, Span& span) {
    const int32_t height = rasterState.height;
    int32_t row = t.firstRow;
    __m128 longAt = t.longEdge.at;
    const __m128 longStep = t.longEdge.step;
    for (const Edge& shortEdge : t.shortEdges) {
        __m128 shortAt = shortEdge.at;
        const __m128 shortStep = shortEdge.step;
        for (int32_t rows = shortEdge.rows; rows > 0; --rows, ++row) {
            if (row >= height) return;
            const __m128 left = LongLeft ? longAt : shortAt, right = LongLeft ? shortAt : longAt;
            if (row >= 0) {
                const __m128i ends = ceil4(_mm_unpacklo_ps(left, right));
                const int32_t start = _mm_cvtsi128_si32(ends), end = lane<1>(ends);
                if (end - start > 0) span(row, start, end, left, right);
            }
            longAt = _mm_add_ps(longAt, longStep);
            shortAt = _mm_add_ps(shortAt, shortStep);
        }
    }
}

template <class Span> void walkRows(const Triangle& t, Span&& span) {
    if (t.longLeft)
        walkHalves<true>(t, span);
    else
        walkHalves<false>(t, span);
}

// Byte masks of the first k pixels of a group of four, and of the lanes of a 4-bit mask.
constexpr uint32_t kFirstPixels[5] = {0, 0xFFu, 0xFFFFu, 0xFFFFFFu, 0xFFFFFFFFu};
constexpr uint32_t kLaneBytes[16] = {
    0x00000000, 0x000000FF, 0x0000FF00, 0x0000FFFF, 0x00FF0000, 0x00FF00FF, 0x00FFFF00, 0x00FFFFFF,
    0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFF00FFFF, 0xFFFF0000, 0xFFFF00FF, 0xFFFFFF00, 0xFFFFFFFF};

inline uint32_t load4(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}
inline void store4(uint8_t* p, uint32_t w) {
    std::memcpy(p, &w, 4);
}

// The texture steps of a run or span: du, dv per pixel (16.16), k·du and k·dv in lane k, and
// their steps over four pixels. Pixel k of a run reads u + k·du, v + k·dv in 32-bit wrap-around,
// exactly what k additions give.
struct Steps {
    uint32_t du, dv;
    __m128i laneU, laneV, du4, dv4;
    Steps(uint32_t stepU, uint32_t stepV)
        : du(stepU), dv(stepV),
          laneU(_mm_setr_epi32(0, int(stepU), int(2 * stepU), int(3 * stepU))),
          laneV(_mm_setr_epi32(0, int(stepV), int(2 * stepV), int(3 * stepV))),
          du4(_mm_set1_epi32(int(4 * stepU))), dv4(_mm_set1_epi32(int(4 * stepV))) {}
};

// U and V of four consecutive pixels.
struct Coords {
    __m128i u, v;
    const Steps& steps;
    Coords(uint32_t u0, uint32_t v0, const Steps& s)
        : u(_mm_add_epi32(_mm_set1_epi32(int(u0)), s.laneU)),
          v(_mm_add_epi32(_mm_set1_epi32(int(v0)), s.laneV)), steps(s) {}
    // The four texels, the first pixel in the low byte; then steps four pixels on.
    uint32_t texels(const uint8_t* texture) {
        const __m128i index =
            _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 8), _mm_set1_epi32(0xFF00)),
                         _mm_and_si128(_mm_srli_epi32(u, 16), _mm_set1_epi32(0xFF)));
        u = _mm_add_epi32(u, steps.du4);
        v = _mm_add_epi32(v, steps.dv4);
        const uint64_t lo = uint64_t(_mm_cvtsi128_si64(index));
        const uint64_t hi = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(index, index)));
        return uint32_t(texture[uint32_t(lo)]) | uint32_t(texture[lo >> 32]) << 8 |
               uint32_t(texture[uint32_t(hi)]) << 16 | uint32_t(texture[hi >> 32]) << 24;
    }
};

// table[p][t] for the four bytes of old (p) and t.
inline uint32_t blend4(const uint8_t* table, uint32_t old, uint32_t t) {
    uint32_t out = 0;
    for (int k = 0; k < 32; k += 8)
        out |= uint32_t(table[((old >> k) & 255u) * 256u + ((t >> k) & 255u)]) << k;
    return out;
}

// Where a span may touch its last group of four whole: the buffer has room up to there.
inline bool roomForGroups(int32_t i, int32_t n) {
    return int64_t(i) + ((n + 3) & ~3) <= int64_t(rasterState.width) * rasterState.height;
}

// A run of n pixels from buffer index i, all inside the buffer, undepth-tested.
inline void plainRun(int32_t i, int32_t n, uint32_t u, uint32_t v, const Steps& steps) {
    uint8_t* dst = rasterState.colour + i;
    const uint8_t* texture = rasterState.currentTexture;
    Coords uv(u, v, steps);
    int32_t k = 0;
    for (; k + 4 <= n; k += 4)
        store4(dst + k, uv.texels(texture));
    const int32_t rest = n - k;
    if (rest == 0) return;
    if (roomForGroups(i, n)) {
        const uint32_t keep = kFirstPixels[rest];
        store4(dst + k, (uv.texels(texture) & keep) | (load4(dst + k) & ~keep));
        return;
    }
    u += uint32_t(k) * steps.du, v += uint32_t(k) * steps.dv;
    for (; k < n; ++k, u += steps.du, v += steps.dv)
        dst[k] = texel(texture, u, v);
}

// A run of n depth-tested pixels from buffer index i, all inside the buffer. depths(k) gives the
// depth values of pixels k..k+3, called for k = 0, 4, 8, ... in order.
template <Pixel P, class Depths>
inline void depthRun(int32_t i, int32_t n, Depths&& depths, uint32_t u, uint32_t v,
                     const Steps& steps) {
    const RasterState& r = rasterState;
    uint8_t* dst = r.colour + i;
    float* depth = r.depth + i;
    const uint8_t* texture = r.currentTexture;
    if (!roomForGroups(i, n)) { // the last pixels of the buffer: one at a time
        alignas(16) float z[4];
        for (int32_t k = 0; k < n; ++k, u += steps.du, v += steps.dv) {
            if (k % 4 == 0) _mm_store_ps(z, depths(k));
            if (z[k % 4] > depth[k]) { // strict: an equal value does not draw
                depth[k] = z[k % 4];
                const uint8_t t = texel(texture, u, v);
                dst[k] = P == Pixel::Depth ? t : r.blendTable[dst[k] * 256u + t];
            }
        }
        return;
    }
    Coords uv(u, v, steps);
    for (int32_t k = 0; k < n; k += 4) {
        const __m128 z = depths(k), old = _mm_loadu_ps(depth + k);
        const __m128 inside = // the lanes of the run
            _mm_castsi128_ps(_mm_cmpgt_epi32(_mm_set1_epi32(n - k), _mm_setr_epi32(0, 1, 2, 3)));
        // strict: an equal value does not draw
        const __m128 pass = _mm_and_ps(_mm_cmpgt_ps(z, old), inside);
        _mm_storeu_ps(depth + k, _mm_or_ps(_mm_and_ps(pass, z), _mm_andnot_ps(pass, old)));
        const uint32_t keep = kLaneBytes[_mm_movemask_ps(pass)];
        const uint32_t was = load4(dst + k), t = uv.texels(texture);
        const uint32_t now = P == Pixel::Depth ? t : blend4(r.blendTable, was, t);
        store4(dst + k, (now & keep) | (was & ~keep));
    }
}

// One pixel after the other: a span (or run) that crosses the buffer's left or right side, with a
// column check per pixel (Guarded), and the perspective depth runs, whose depth test branches
// are cheaper than the masked groups at runs of 16 pixels and less.
template <Pixel P, bool Guarded>
void pixelLoop(int32_t i, int32_t x, int32_t n, float z, float dz, uint32_t u, uint32_t v,
               uint32_t du, uint32_t dv) {
    // Copies of the bound state: a byte store could otherwise alias it.
    uint8_t* const colour = rasterState.colour;
    float* const depth = rasterState.depth;
    const uint8_t* const texture = rasterState.currentTexture;
    const uint8_t* const table = rasterState.blendTable;
    const uint32_t width = uint32_t(rasterState.width);
    for (const int32_t end = i + n; i < end; ++i, ++x, u += du, v += dv) {
        if (!Guarded || uint32_t(x) < width) {
            const uint8_t t = texel(texture, u, v);
            if constexpr (P == Pixel::Plain) {
                colour[i] = t;
            } else if constexpr (Guarded) {
                if (z > depth[i]) { // strict: an equal value does not draw
                    depth[i] = z;
                    colour[i] = P == Pixel::Depth ? t : table[colour[i] * 256u + t];
                }
            } else { // the same without a branch: a failing pixel gets its old values back
                const float old = depth[i];
                const bool pass = z > old; // strict: an equal value does not draw
                depth[i] = pass ? z : old;
                const uint8_t was = colour[i];
                colour[i] = pass ? (P == Pixel::Depth ? t : table[was * 256u + t]) : was;
            }
        }
        if constexpr (P != Pixel::Plain) z += dz;
    }
}

// n bytes of colour c, the same bytes as the byte, word and 32-bit words of the colour: 16-byte
// stores, the first and last ones unaligned and overlapping the middle ones.
inline void fillSpan(uint8_t* p, int32_t n, uint8_t c) {
    if (n < 16) { // two overlapping stores of 8 or 4 bytes, or 1..3 bytes
        const uint64_t c8 = c * 0x0101010101010101ull;
        if (n >= 8) {
            std::memcpy(p, &c8, 8);
            std::memcpy(p + n - 8, &c8, 8);
        } else if (n >= 4) {
            std::memcpy(p, &c8, 4);
            std::memcpy(p + n - 4, &c8, 4);
        } else {
            p[0] = c, p[n / 2] = c, p[n - 1] = c;
        }
        return;
    }
    const __m128i c16 = _mm_set1_epi8(char(c));
    const auto store = [c16](uint8_t* at) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), c16);
    };
    uint8_t* const last = p + n - 16;
    store(p), store(last); // 16..32 bytes
    if (n <= 32) return;
    store(p + 16), store(last - 16); // ..64 bytes
    if (n <= 64) return;
    store(p + 32), store(p + 48), store(last - 32), store(last - 48); // the first and last 64
    // The middle in aligned blocks of 64 bytes, as long as a block starts before the last 64.
    auto* q = reinterpret_cast<__m128i*>((reinterpret_cast<uintptr_t>(p) + 64) & ~uintptr_t(15));
    for (; reinterpret_cast<uint8_t*>(q) < last - 48; q += 4) {
        _mm_store_si128(q, c16), _mm_store_si128(q + 1, c16);
        _mm_store_si128(q + 2, c16), _mm_store_si128(q + 3, c16);
    }
}

// The set-up of the flat members: setUp<false>, with the x of the three edges in the lanes of
// one register (long edge v0 v2, then v0 v1, v1 v2), so one packed division gives the three
// steps. Each lane performs makeEdge's operations in its order: the same bits.
[[gnu::always_inline]] inline bool setUpFlat(const ScreenVertex& a, const ScreenVertex& b,
                                             const ScreenVertex& c, Triangle& t) {
    const ScreenVertex *v0, *v1, *v2;
    int32_t y[3];
    if (!orderRows(a, b, c, v0, v1, v2, y)) return false;
    const int32_t side =
        ceilToInt((v2->x - v0->x) * (v1->y - v0->y) - (v1->x - v0->x) * (v2->y - v0->y));
    t.longLeft = side < 0;
    t.firstRow = y[0];
    const __m128 px = _mm_setr_ps(v0->x, v0->x, v1->x, 0.0f);
    const __m128 py = _mm_setr_ps(v0->y, v0->y, v1->y, 0.0f);
    const __m128 qx = _mm_setr_ps(v2->x, v1->x, v2->x, 0.0f);
    const __m128 qy = _mm_setr_ps(v2->y, v1->y, v2->y, 1.0f);
    const __m128 row = _mm_cvtepi32_ps(_mm_setr_epi32(y[0], y[0], y[1], 0));
    // x step = (Q.x - P.x) / dy, x = P.x + prestep * x step, prestep = row - P.y; a lane whose
    // edge has no rows is never read (it may divide by zero).
    const __m128 step = _mm_div_ps(_mm_sub_ps(qx, px), _mm_sub_ps(qy, py));
    const __m128 at = _mm_add_ps(px, _mm_mul_ps(_mm_sub_ps(row, py), step));
    const auto edge = [](int32_t from, int32_t to, __m128 x, __m128 dx) {
        Edge e;
        e.row = from, e.rows = to - from;
        if (e.rows > 0)
            e.at = _mm_move_ss(_mm_setzero_ps(), x), e.step = _mm_move_ss(_mm_setzero_ps(), dx);
        return e;
    };
    t.longEdge = edge(y[0], y[2], at, step);
    t.shortEdges[0] = edge(y[0], y[1], _mm_shuffle_ps(at, at, 1), _mm_shuffle_ps(step, step, 1));
    t.shortEdges[1] = edge(y[1], y[2], _mm_shuffle_ps(at, at, 2), _mm_shuffle_ps(step, step, 2));
    return true;
}

// Lanes of the row ends, clamped to the buffer's columns and rounded up (ceilInRange). Clamping
// first gives the ceiling of the clamped value, the same as clamping the ceiling: the bounds are
// whole numbers and rounding up keeps order. NaN never reaches here (the set-up refuses it).
struct RowEndsSse2 {
    __m128i operator()(__m128 clamped) const { return ceilInRange(clamped); }
};

// The rows of a flat triangle: as walkRows, span(p, n) for every row inside the buffer whose
// span, clipped to the buffer's sides, is not empty (p its first pixel, n > 0 its length). Only
// x matters here, so the left and right x share one register (lanes 0, 1) and one addition
// steps both: each lane still adds its edge's step once per row, the same value as walkRows.
// Rows above the buffer are only stepped.
template <class Span, class RowEnds = RowEndsSse2>
[[gnu::always_inline]] inline void walkFlat(const Triangle& t, Span&& span, RowEnds ends = {}) {
    const RasterState& r = rasterState;
    const int32_t width = r.width, height = r.height;
    const __m128 right = _mm_set1_ps(float(width));
    int32_t row = t.firstRow;
    __m128 longAt = t.longEdge.at; // x in lane 0
    for (const Edge& shortEdge : t.shortEdges) {
        const int32_t rows = shortEdge.rows;
        if (rows <= 0) continue;
        __m128 at = t.longLeft ? _mm_unpacklo_ps(longAt, shortEdge.at)
                               : _mm_unpacklo_ps(shortEdge.at, longAt);
        const __m128 step = t.longLeft ? _mm_unpacklo_ps(t.longEdge.step, shortEdge.step)
                                       : _mm_unpacklo_ps(shortEdge.step, t.longEdge.step);
        const int32_t above = row < 0 ? (-row < rows ? -row : rows) : 0;
        for (int32_t k = 0; k < above; ++k)
            at = _mm_add_ps(at, step);
        row += above;
        const int32_t visible = rows - above < height - row ? rows - above : height - row;
        uint8_t* line = r.colour + std::ptrdiff_t(row) * width;
        uint8_t* const last = line + std::ptrdiff_t(visible > 0 ? visible : 0) * width;
        for (; line != last; line += width) {
            const __m128 clamped = _mm_min_ps(_mm_max_ps(at, _mm_setzero_ps()), right);
            const uint64_t both = uint64_t(_mm_cvtsi128_si64(ends(clamped)));
            const int32_t start = int32_t(uint32_t(both)),
                          n = int32_t(uint32_t(both >> 32)) - start;
            if (n > 0) span(line + start, n);
            at = _mm_add_ps(at, step);
        }
        if (rows - above > visible) return; // the walk ends at the buffer's bottom
        row += visible;
        longAt = t.longLeft ? at : _mm_shuffle_ps(at, at, _MM_SHUFFLE(1, 1, 1, 1));
    }
}

void flat16(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    Triangle t;
    if (!rasterState.colour || !setUpFlat(a, b, c, t)) return;
    const uint8_t face = rasterState.currentColour;
    walkFlat(t, [face](uint8_t* p, int32_t n) { fillSpan(p, n, face); });
}

#if defined(VELMORA_FLAT_AVX512)
#define VELMORA_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,bmi2,sse4.1")))
// 64-byte stores: a span of up to 64 pixels is one store with a byte mask, a longer one is
// stores from its start, the last one ending at its end. The row ends are rounded up by the
// round instruction, then converted (the lanes are clamped, so there is no range case).
VELMORA_AVX512 void flat64(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    Triangle t;
    if (!rasterState.colour || !setUpFlat(a, b, c, t)) return;
    const __m512i face = _mm512_set1_epi8(char(rasterState.currentColour));
    const auto span = [face](uint8_t* p, int32_t n) VELMORA_AVX512 {
        if (n <= 64) {
            _mm512_mask_storeu_epi8(p, _bzhi_u64(~0ull, unsigned(n)), face);
            return;
        }
        uint8_t* const last = p + n - 64;
        _mm512_storeu_si512(p, face);
        for (uint8_t* q = p + 64; q < last; q += 64)
            _mm512_storeu_si512(q, face);
        _mm512_storeu_si512(last, face);
    };
    const auto ends = [](__m128 clamped) VELMORA_AVX512 {
        return _mm_cvttps_epi32(_mm_round_ps(clamped, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC));
    };
    walkFlat(t, span, ends);
}
#undef VELMORA_AVX512

bool wideFlatStoresAvailable() {
    // VELMORA_NO_AVX512 (set and not "0") takes the 16-byte form as a processor without AVX-512
    // would: a way to measure that kind of machine on this one. Read once, at start-up.
    if (const char* off = std::getenv("VELMORA_NO_AVX512"); off && *off && std::strcmp(off, "0"))
        return false;
    __builtin_cpu_init(); // this runs among the constructors
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2");
}
// Set while the program starts; a fill before that (there is none) would take the 16-byte form.
const bool wideFlatStores = wideFlatStoresAvailable();
#endif

// The widest form the processor has.
void flatWidest(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
#if defined(VELMORA_FLAT_AVX512)
    if (wideFlatStores) return flat64(a, b, c);
#endif
    flat16(a, b, c);
}

void flatBlend(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    const RasterState& r = rasterState;
    Triangle t;
    if (!r.colour || !r.blendTable || !setUpFlat(a, b, c, t)) return;
    const uint8_t* const row =
        r.blendTable + r.currentColour * 256; // the face colour selects the row
    walkFlat(t, [row](uint8_t* p, int32_t n) {
        for (uint8_t* const e = p + n; p < e; ++p)
            *p = row[*p];
    });
}

template <Pixel P>
void affine(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    if (!texturedReady<P>()) return;
    Triangle t;
    if (!setUp<true>(a, b, c, t)) return;
    const __m128 d = t.gradient;
    const __m128i fixedSteps = ceil4(d);
    const uint32_t du = uint32_t(lane<2>(fixedSteps)), dv = uint32_t(lane<3>(fixedSteps)); // 16.16
    const Steps steps(du, dv);
    const float dz = lane<1>(d);
    const int32_t width = rasterState.width;
    walkRows(t, [&](int32_t row, int32_t start, int32_t end, __m128 left, __m128) {
        // Start values: the left edge's value plus px steps, px = ceil(left x) - left x.
        const __m128 px = _mm_set1_ps(float(start) - _mm_cvtss_f32(left));
        const __m128 at = _mm_add_ps(left, _mm_mul_ps(px, d));
        const __m128i fixed = ceil4(at);
        const uint32_t u = uint32_t(lane<2>(fixed)), v = uint32_t(lane<3>(fixed));
        const float z = lane<1>(at);
        const int32_t i = row * width + start, n = end - start;
        if (start < 0 || end > width) {
            pixelLoop<P, true>(i, start, n, z, dz, u, v, du, dv);
        } else if constexpr (P == Pixel::Plain) {
            plainRun(i, n, u, v, steps);
        } else {
            float chained = z; // z, z + dz, (z + dz) + dz, ...: the plain loop's additions
            const auto depths = [&chained, dz](int32_t) {
                const float z1 = chained + dz, z2 = z1 + dz, z3 = z2 + dz;
                const __m128 group = _mm_setr_ps(chained, z1, z2, z3);
                chained = z3 + dz;
                return group;
            };
            depthRun<P>(i, n, depths, u, v, steps);
        }
    });
}

// The fixed-point start and steps of a run from the true coordinates at its two ends (us, vs and
// ue, ve in lanes 2, 3): ceil of us·65536, vs·65536, (ue - us)·scale, (ve - vs)·scale.
inline __m128i runFixedPoint(__m128 from, __m128 to, float scale) {
    const __m128 s = _mm_shuffle_ps(from, from, _MM_SHUFFLE(3, 2, 3, 2)); // us vs us vs
    const __m128 e = _mm_shuffle_ps(to, to, _MM_SHUFFLE(3, 2, 3, 2));
    const __m128 values = _mm_shuffle_ps(s, _mm_sub_ps(e, s), _MM_SHUFFLE(1, 0, 1, 0));
    return ceil4(_mm_mul_ps(values, _mm_setr_ps(65536.0f, 65536.0f, scale, scale)));
}

// One run of a perspective span: f holds the fixed-point U, V and their steps in lanes 0..3.
template <Pixel P, bool Guarded>
inline void perspectiveRun(int32_t i, int32_t x, int32_t n, float z, float dz, __m128i f) {
    const uint32_t u = uint32_t(_mm_cvtsi128_si32(f)), v = uint32_t(lane<1>(f)),
                   du = uint32_t(lane<2>(f)), dv = uint32_t(lane<3>(f));
    if constexpr (P == Pixel::Plain && !Guarded)
        plainRun(i, n, u, v, Steps(du, dv));
    else
        pixelLoop<P, Guarded>(i, x, n, z, dz, u, v, du, dv);
}

// One span of the perspective mappers: full runs of Run pixels divided at both ends, then a
// last run of 1..Run pixels that ends at the right edge and takes its step from recip.
template <int Run, Pixel P, bool Guarded>
void perspectiveSpan(int32_t row, int32_t start, int32_t end, __m128 left, __m128 right, __m128 d) {
    const float px = float(start) - _mm_cvtss_f32(left);
    const int32_t n = end - start;
    int32_t full = n / Run, rest = n % Run;
    if (rest == 0) --full, rest = Run;
    constexpr float kRunScale = 65536.0f / float(Run);
    const __m128 runStep = _mm_mul_ps(_mm_set1_ps(float(Run)), d); // Run·d of 1/z, u, v
    // Lanes 1..3: Z0, U0, V0 at the first pixel, then Z1, U1, V1 at the end of the first run.
    const __m128 at0 = _mm_add_ps(left, _mm_mul_ps(_mm_set1_ps(px), d));
    __m128 at1 = _mm_add_ps(at0, runStep);
    float z0 = lane<1>(at0);
    // us, vs = U0 / Z0, V0 / Z0 in lanes 2, 3.
    __m128 uvs = _mm_div_ps(at0, _mm_shuffle_ps(at0, at0, _MM_SHUFFLE(1, 1, 1, 1)));
    const float dz = lane<1>(d);
    int32_t i = row * rasterState.width + start, x = start;
    for (; full > 0; --full, i += Run, x += Run) {
        // ue, ve = U1 / Z1, V1 / Z1 in lanes 2, 3
        const __m128 uve = _mm_div_ps(at1, _mm_shuffle_ps(at1, at1, _MM_SHUFFLE(1, 1, 1, 1)));
        perspectiveRun<P, Guarded>(i, x, Run, z0, dz, runFixedPoint(uvs, uve, kRunScale));
        uvs = uve;
        z0 = lane<1>(at1);
        at1 = _mm_add_ps(at1, runStep);
    }
    __m128i f;
    if (rest > 1) {
        // Ze = zR - d_z + px·d_z; ue, ve = (uR - d_u) / Ze, (vR - d_v) / Ze
        const __m128 ends = _mm_sub_ps(right, d);
        const float ze = lane<1>(ends) + px * dz;
        const __m128 uve = _mm_div_ps(ends, _mm_set1_ps(ze));
        f = runFixedPoint(uvs, uve, rasterState.recip[rest - 1]);
    } else {
        f = runFixedPoint(uvs, uvs, 0.0f);
        f = _mm_unpacklo_epi64(f, _mm_setzero_si128()); // one pixel: no steps
    }
    perspectiveRun<P, Guarded>(i, x, rest, z0, dz, f);
}

template <int Run, Pixel P>
void perspective(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    if (!texturedReady<P>()) return;
    Triangle t;
    if (!setUp<true>(a, b, c, t)) return;
    const __m128 d = t.gradient;
    const int32_t width = rasterState.width;
    walkRows(t, [&](int32_t row, int32_t start, int32_t end, __m128 left, __m128 right) {
        if (start >= 0 && end <= width)
            perspectiveSpan<Run, P, false>(row, start, end, left, right, d);
        else
            perspectiveSpan<Run, P, true>(row, start, end, left, right, d);
    });
}

} // namespace

const Rasterizer fillFlat = flatWidest, fillFlat16 = flat16, fillBlend = flatBlend;
bool haveFillFlat64() {
#if defined(VELMORA_FLAT_AVX512)
    return wideFlatStores;
#else
    return false;
#endif
}
const Rasterizer mapAffine = affine<Pixel::Plain>, mapAffineDepth = affine<Pixel::Depth>,
                 mapAffineDepthBlend = affine<Pixel::DepthBlend>;
const Rasterizer mapPerspective16 = perspective<16, Pixel::Plain>,
                 mapPerspective16Depth = perspective<16, Pixel::Depth>,
                 mapPerspective16DepthBlend = perspective<16, Pixel::DepthBlend>,
                 mapPerspective8 = perspective<8, Pixel::Plain>;

#endif // __SSE2__
