#include "effects/catedral/catedral.h"

#include "assets/data_source.h"
#include "assets/files.h"
#include "assets/fixed_assets.h"
#include "assets/palette.h"
#include "core/loading_bar.h"
#include "core/random.h"
#include "effects/common/model_textures.h"
#include "render/render_list.h"
#include "scene3d/track.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define VELMORA_GLOW_AVX2 1 // built for every x86-64 and chosen when the processor has it
#include <immintrin.h>
#endif

namespace {
constexpr const char* kPaletteFile = "pal01.cat";
constexpr const char* kModelFile = "catedral.3ds";
constexpr float kEndClock = 1650.0f;
constexpr float kGrowthEnd = 50.0f;
constexpr int32_t kPrecalcColours = 6400;
constexpr int kFalloffSide = 64;
constexpr uint32_t kFalloffCentre = 65280; // falls to 0 at distance 63.75
constexpr int kFalloffSquares = 3 * 63 * 63 + 1;

// Nearest integer, halves to even, for 0 <= v < 2^22: adding 1.5 x 2^23 leaves no bits for a
// fraction, so the float addition itself rounds (as lrint would, without the library call).
inline int roundHalfEven(float v) {
    return int((v + 12582912.0f) - 12582912.0f);
}
} // namespace

void lightSizes(float t, float p, float flicker, float s[kCatedralLights]) {
    const bool growing = t < kGrowthEnd;
    s[0] = growing ? 0.04f * t : p + 2.0f;
    s[1] = growing ? 0.02f * t : p + 1.0f;
    s[2] = flicker;
    s[3] = growing ? 0.02f * t : p + 1.0f;
    s[4] = growing ? 0.02f * t : p + 1.5f;
    s[5] = growing ? 0.06666667f * t : p + 3.0f;
    s[6] = growing ? 0.04f * t : p + 2.0f;
    s[7] = growing ? 0.06666667f * t : p + 3.0f;
}

float flickerSize(int32_t draw, float t) {
    const float a = std::trunc(float(draw % 360) * t); // degrees
    return std::sin(a * 6.2831855f * 0.0027777778f) * 0.5f + 3.0f;
}

void CatedralPulse::update(float t, std::atomic<int32_t>& syncEvent) {
    if (t < kGrowthEnd) return; // an event stays pending until then
    if (int32_t event = syncEvent.exchange(0, std::memory_order_relaxed); event != 0) {
        length = event;
        elapsed = 0;
        active = 1;
        start = t;
    }
    if (active != 1) return;
    elapsed = int32_t(t - start);
    const int32_t e = elapsed, d = length;
    if (e < d) {
        level = 2.0f * float(e) / float(d);
    } else if (e < 2 * d) {
        level = 2.0f - 2.0f * float(e - d) / float(d);
    } else {
        level = 0.0f;
        active = 0;
        elapsed = 0;
    }
}

void GlowData::buildTable(const uint8_t* palette, const uint8_t g[3]) {
    table.assign(256 * 256, 0);
    const NearestSearch search(palette, 256);
    for (int i = 0; i < 256; ++i) {
        const float f = float(i) * 0.0052083335f; // i / 192: row 192 keeps every colour
        for (int j = 0; j < 256; ++j) {
            float c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = std::trunc((float(palette[3 * j + k]) - float(g[k])) * f + float(g[k]));
            table[size_t(i * 256 + j)] = uint8_t(search.find(c[0], c[1], c[2]));
        }
    }
}

void GlowData::buildRays(float scaleX, float scaleY) {
    pixelRays.resize(2 * size_t(kGlowPixels));
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            pixelRays[2 * size_t(y * 320 + x)] = float(x - 160) / scaleX;
            pixelRays[2 * size_t(y * 320 + x) + 1] = float(100 - y) / scaleY;
        }
}

void GlowData::buildFalloff() {
    // The falloff depends on the squared distance alone: one value per square, spread into the
    // cube the plain pass reads.
    falloffBySquare.assign(size_t(kFalloffSquares) + 1, 0); // + 1: the wide gather's padding
    for (int s = 0; s < kFalloffSquares; ++s) {
        const long r = std::lround(1024.0L * std::sqrt((long double)s));
        falloffBySquare[size_t(s)] =
            uint16_t(kFalloffCentre - uint32_t(std::min<long>(r, kFalloffCentre)));
    }
    falloff.resize(size_t(kFalloffSide * kFalloffSide * kFalloffSide));
    for (int a = 0; a < kFalloffSide; ++a)
        for (int b = 0; b < kFalloffSide; ++b)
            for (int c = 0; c < kFalloffSide; ++c)
                falloff[size_t(a * 4096 + b * 64 + c)] =
                    falloffBySquare[size_t(a * a + b * b + c * c)];
}

void GlowData::release() {
    table = {};
    pixelRays = {};
    falloff = {};
    falloffBySquare = {};
}

namespace {
// The camera-space range c ± reach seen along rays at depths zLow..zHigh (0 < zLow): the ray
// range outside which a point within reach cannot lie. Widened far beyond float rounding, so
// that no pair's inclusion hangs on a rounding.
void rayRange(double c, double reach, double zLow, double zHigh, double& low, double& high) {
    const double margin = 1e-5 * (std::fabs(c) + reach) + 1e-30;
    const double a = c - reach - margin, b = c + reach + margin;
    low = std::min(a / zLow, a / zHigh);
    high = std::max(b / zLow, b / zHigh);
    low -= 1e-6 * std::fabs(low) + 1e-30;
    high += 1e-6 * std::fabs(high) + 1e-30;
}

// What a lamp can reach: camera z in zLow..zHigh, pixel pairs in even columns x0..x1 and rows
// y0..y1. Outside that, one of its per-axis tests always fails, so skipping changes nothing: a
// passing test bounds |z - lamp z| (likewise x, y) by 63.5 sizes up to float rounding, and
// reach is 63.5 sizes widened by a thousandth. A lamp whose reach touches the camera plane
// (or that is not finite) covers the whole screen. The ray table is the one buildRays makes:
// x depends on the column only, y on the row only.
struct LampReach {
    double reach, zLow, zHigh;
    int x0, x1, y0, y1;
};

LampReach lampReach(const float* rays, const CameraLight& l) {
    const double reach = 63.5 / std::fabs(double(l.scale)) * 1.001;
    LampReach r{reach, double(l.z) - reach, double(l.z) + reach, 0, 318, 0, 199};
    if (!(r.zLow > 0.0) || !std::isfinite(r.zHigh) || !std::isfinite(l.x) || !std::isfinite(l.y))
        return r;
    double xLow, xHigh, yLow, yHigh;
    rayRange(l.x, reach, r.zLow, r.zHigh, xLow, xHigh);
    rayRange(l.y, reach, r.zLow, r.zHigh, yLow, yHigh);
    r.x0 = 320, r.x1 = -2, r.y0 = 200, r.y1 = -1; // empty until a column and a row are found
    for (int x = 0; x < 320; x += 2) {
        const double ray = rays[2 * x];
        if (ray >= xLow && ray <= xHigh) r.x0 = std::min(r.x0, x), r.x1 = std::max(r.x1, x);
    }
    for (int y = 0; y < 200; ++y) {
        const double ray = rays[2 * y * 320 + 1];
        if (ray >= yLow && ray <= yHigh) r.y0 = std::min(r.y0, y), r.y1 = std::max(r.y1, y);
    }
    return r;
}
} // namespace

namespace {
// One row's pixel pairs as the lamps see them (pair i is pixel 2i of the row): camera z, x and
// y, and the falloff summed so far.
struct RowPairs {
    float zs[160], xs[160], ys[160];
    uint32_t sums[160];
};

constexpr int kBlock = 8; // pairs: the widest kernel's step; rows hold 20 blocks

// The lamp kernels add lamp l's falloff to the sums of pairs b0..b1-1 (whole blocks). Each makes
// the plain pass's three tests with the same float steps; the rounded distances are whole numbers
// up to 63, so their squares add up exactly in floats, and falloffBySquare[a² + b² + c²] is
// falloff[a][b][c].
void addLampPlain(const CameraLight& l, const uint16_t* falloffBySquare, RowPairs& row, int b0,
                  int b1) {
    for (int i = b0; i < b1; ++i) {
        const float fc = std::fabs((row.zs[i] - l.z) * l.scale);
        const float fa = std::fabs((row.xs[i] - l.x) * l.scale);
        const float fb = std::fabs((row.ys[i] - l.y) * l.scale);
        if (fc < 63.5f && fa < 63.5f && fb < 63.5f) {
            const int a = roundHalfEven(fa), b = roundHalfEven(fb), c = roundHalfEven(fc);
            row.sums[i] += falloffBySquare[a * a + b * b + c * c];
        }
    }
}

#if defined(__SSE2__)
// Four pairs at a time, without branches but one: out of reach (or NaN) fails the mask, whose
// lanes read entry 0 and add nothing; four pairs none of which is within reach read no table.
void addLampSse2(const CameraLight& l, const uint16_t* falloffBySquare, RowPairs& row, int b0,
                 int b1) {
    const __m128 lz = _mm_set1_ps(l.z), lx = _mm_set1_ps(l.x), ly = _mm_set1_ps(l.y),
                 scale = _mm_set1_ps(l.scale), limit = _mm_set1_ps(63.5f),
                 magic = _mm_set1_ps(12582912.0f), // roundHalfEven's
        magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    auto distance = [&](const float* p, __m128 lamp) { // |(p - lamp) · scale|
        return _mm_and_ps(_mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(p), lamp), scale), magnitude);
    };
    auto squared = [&](__m128 v) { // roundHalfEven(v)²
        const __m128 whole = _mm_sub_ps(_mm_add_ps(v, magic), magic);
        return _mm_mul_ps(whole, whole);
    };
    for (int i = b0; i < b1; i += 4) {
        const __m128 fc = distance(row.zs + i, lz), fa = distance(row.xs + i, lx),
                     fb = distance(row.ys + i, ly);
        const __m128 in = _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(fa, limit), _mm_cmplt_ps(fb, limit)),
                                     _mm_cmplt_ps(fc, limit));
        if (_mm_movemask_ps(in) == 0) continue;
        const __m128i square = _mm_and_si128(
            _mm_cvttps_epi32(_mm_add_ps(_mm_add_ps(squared(fa), squared(fb)), squared(fc))),
            _mm_castps_si128(in));
        const __m128i falloff = _mm_set_epi32(falloffBySquare[_mm_extract_epi16(square, 6)],
                                              falloffBySquare[_mm_extract_epi16(square, 4)],
                                              falloffBySquare[_mm_extract_epi16(square, 2)],
                                              falloffBySquare[_mm_extract_epi16(square, 0)]);
        __m128i* sum = reinterpret_cast<__m128i*>(row.sums + i);
        _mm_storeu_si128(
            sum, _mm_add_epi32(_mm_loadu_si128(sum), _mm_and_si128(falloff, _mm_castps_si128(in))));
    }
}
#endif

#if defined(VELMORA_GLOW_AVX2)
// Eight pairs at a time; the gather reads only the lanes within reach, 32 bits at the entry's
// byte offset (the table has one entry of padding), of which the low half is the entry. The
// fused multiply-adds are exact: the squares and their sums are whole numbers below 2^24.
__attribute__((target("avx2,fma"))) void
addLampAvx2(const CameraLight& l, const uint16_t* falloffBySquare, RowPairs& row, int b0, int b1) {
    const __m256 lz = _mm256_set1_ps(l.z), lx = _mm256_set1_ps(l.x), ly = _mm256_set1_ps(l.y),
                 scale = _mm256_set1_ps(l.scale), limit = _mm256_set1_ps(63.5f),
                 magic = _mm256_set1_ps(12582912.0f),
                 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256i low = _mm256_set1_epi32(0xffff);
    const int* entries = reinterpret_cast<const int*>(falloffBySquare);
    for (int i = b0; i < b1; i += 8) {
        const __m256 fc = _mm256_and_ps(
            _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(row.zs + i), lz), scale), magnitude);
        const __m256 fa = _mm256_and_ps(
            _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(row.xs + i), lx), scale), magnitude);
        const __m256 fb = _mm256_and_ps(
            _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(row.ys + i), ly), scale), magnitude);
        const __m256 in = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(fa, limit, _CMP_LT_OQ),
                                                      _mm256_cmp_ps(fb, limit, _CMP_LT_OQ)),
                                        _mm256_cmp_ps(fc, limit, _CMP_LT_OQ));
        if (_mm256_movemask_ps(in) == 0) continue;
        const __m256 a = _mm256_sub_ps(_mm256_add_ps(fa, magic), magic),
                     b = _mm256_sub_ps(_mm256_add_ps(fb, magic), magic),
                     c = _mm256_sub_ps(_mm256_add_ps(fc, magic), magic);
        const __m256i square =
            _mm256_cvttps_epi32(_mm256_fmadd_ps(a, a, _mm256_fmadd_ps(b, b, _mm256_mul_ps(c, c))));
        const __m256i falloff = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), entries, square,
                                                            _mm256_castps_si256(in), 2);
        __m256i* sum = reinterpret_cast<__m256i*>(row.sums + i);
        _mm256_storeu_si256(
            sum, _mm256_add_epi32(_mm256_loadu_si256(sum), _mm256_and_si256(falloff, low)));
    }
}
#endif

using LampKernel = void (*)(const CameraLight&, const uint16_t*, RowPairs&, int, int);

LampKernel lampKernel(GlowKernel kernel) {
    switch (kernel) {
#if defined(__SSE2__)
    case GlowKernel::Sse2:
        return addLampSse2;
#endif
#if defined(VELMORA_GLOW_AVX2)
    case GlowKernel::Avx2:
        return addLampAvx2;
#endif
    default:
        return addLampPlain;
    }
}

// Camera z, x and y of the pairs b0..b1-1 (whole blocks) of row y, their sums set to 0; the
// range of their z. The ray table is the one buildRays makes, x depending on the column only and
// y on the row only: pair i's x ray is columnRays[i] in every row, and the 512 KB table is not
// read through each frame. Four pairs at a time where SSE2 is there: the same divisions and
// products, and minps and maxps keep the running value against a NaN z just as the comparisons
// below do.
void preparePairs(const float* depth, const float* rays, const float* columnRays, int y, int b0,
                  int b1, RowPairs& row, float& zMin, float& zMax) {
    const int start = y * 320;
    const float rayY = rays[2 * start + 1];
    zMin = INFINITY, zMax = -INFINITY; // a NaN z changes neither (and lights nothing)
    int i = b0;
#if defined(__SSE2__)
    const __m128 numerator = _mm_set1_ps(65536.0f), ry = _mm_set1_ps(rayY);
    __m128 low = _mm_set1_ps(INFINITY), high = _mm_set1_ps(-INFINITY);
    for (; i < b1; i += 4) {
        const float* d = depth + start + 2 * i; // pixels 2i .. 2i + 7: the even ones
        const __m128 even = _mm_shuffle_ps(_mm_loadu_ps(d), _mm_loadu_ps(d + 4), 0x88);
        const __m128 z = _mm_div_ps(numerator, even);
        _mm_storeu_ps(row.zs + i, z);
        _mm_storeu_ps(row.xs + i, _mm_mul_ps(z, _mm_loadu_ps(columnRays + i)));
        _mm_storeu_ps(row.ys + i, _mm_mul_ps(z, ry));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.sums + i), _mm_setzero_si128());
        low = _mm_min_ps(z, low); // z < low ? z : low
        high = _mm_max_ps(z, high);
    }
    float lows[4], highs[4];
    _mm_storeu_ps(lows, low);
    _mm_storeu_ps(highs, high);
    for (int k = 0; k < 4; ++k) {
        zMin = lows[k] < zMin ? lows[k] : zMin;
        zMax = highs[k] > zMax ? highs[k] : zMax;
    }
#endif
    for (; i < b1; ++i) {
        const float z = 65536.0f / depth[start + 2 * i];
        row.zs[i] = z;
        row.xs[i] = z * columnRays[i];
        row.ys[i] = z * rayY;
        row.sums[i] = 0;
        zMin = z < zMin ? z : zMin;
        zMax = z > zMax ? z : zMax;
    }
}

// The colour of level 0 when it is one colour for every colour (the glow colour itself, as
// buildTable makes it), else -1.
int uniformLevelZero(const uint8_t* table) {
    for (int j = 1; j < 256; ++j)
        if (table[j] != table[0]) return -1;
    return table[0];
}

// Pixels 2i and 2i + 1 of the row through the colour table's row for level `level`.
inline void lightPair(const uint8_t* table, uint32_t level, const uint8_t* frame, uint8_t* out,
                      int i) {
    const uint8_t* levels = table + level * 256;
    out[2 * i] = levels[frame[2 * i]];
    out[2 * i + 1] = levels[frame[2 * i + 1]];
}
} // namespace

bool glowKernelAvailable(GlowKernel kernel) {
    switch (kernel) {
    case GlowKernel::Plain:
        return true;
#if defined(__SSE2__)
    case GlowKernel::Sse2:
        return true;
#endif
#if defined(VELMORA_GLOW_AVX2)
    case GlowKernel::Avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#endif
    default:
        return false;
    }
}

GlowKernel bestGlowKernel() {
    static const GlowKernel best = glowKernelAvailable(GlowKernel::Avx2)   ? GlowKernel::Avx2
                                   : glowKernelAvailable(GlowKernel::Sse2) ? GlowKernel::Sse2
                                                                           : GlowKernel::Plain;
    return best;
}

void applyLightGlow(const GlowData& glow, const CameraLight lights[kCatedralLights],
                    const uint8_t* frame, const float* depth, uint8_t* out, GlowKernel kernel) {
    // Lamps of size 0 (or any scale that is not finite) add nothing: left out once per frame,
    // as are lamps whose rectangle is empty.
    CameraLight lit[kCatedralLights];
    LampReach reach[kCatedralLights];
    int litCount = 0;
    const float* rays = glow.pixelRays.data();
    for (int k = 0; k < kCatedralLights; ++k) {
        if (!std::isfinite(lights[k].scale)) continue;
        const LampReach r = lampReach(rays, lights[k]);
        if (r.x0 > r.x1 || r.y0 > r.y1) continue;
        lit[litCount] = lights[k];
        reach[litCount++] = r;
    }
    // The rays of the even columns; rising (as buildRays makes them), a row's columns within a
    // ray range are found by bisection.
    float columnRays[160];
    bool rising = true;
    for (int i = 0; i < 160; ++i) {
        columnRays[i] = rays[4 * i];
        if (i > 0 && !(columnRays[i] >= columnRays[i - 1])) rising = false;
    }

    const LampKernel addLamp = lampKernel(glowKernelAvailable(kernel) ? kernel : GlowKernel::Plain);
    const uint16_t* falloffBySquare = glow.falloffBySquare.data();
    const uint8_t* table = glow.table.data();
    const int dark = uniformLevelZero(table);
    RowPairs pairs;
    for (int y = 0; y < 200; ++y) {
        const int row = y * 320;
        // The whole blocks of pairs some lamp can reach. A lamp visits whole blocks too: the
        // pairs it cannot reach fail its tests and add nothing.
        int first = 160, last = -1;
        for (int k = 0; k < litCount; ++k)
            if (y >= reach[k].y0 && y <= reach[k].y1) {
                first = std::min(first, reach[k].x0 / 2);
                last = std::max(last, reach[k].x1 / 2);
            }
        const bool reached = first <= last;
        const int b0 = reached ? first / kBlock * kBlock : 0,
                  b1 = reached ? (last / kBlock + 1) * kBlock : 0;
        float zMin = INFINITY, zMax = -INFINITY;
        if (reached) preparePairs(depth, rays, columnRays, y, b0, b1, pairs, zMin, zMax);
        for (int k = 0; k < litCount && reached; ++k) {
            const LampReach& r = reach[k];
            if (y < r.y0 || y > r.y1) continue;
            // Only the depths this row holds: the lamp may miss the row, or reach fewer columns.
            const double zLow = std::max(r.zLow, double(zMin)),
                         zHigh = std::min(r.zHigh, double(zMax));
            if (!(zLow <= zHigh)) continue;
            const CameraLight l = lit[k];
            int i0 = r.x0 / 2, i1 = r.x1 / 2;
            if (rising && zLow > 0.0 && std::isfinite(zHigh) && std::isfinite(l.x)) {
                double low, high;
                rayRange(l.x, r.reach, zLow, zHigh, low, high);
                const float* begin = std::lower_bound(columnRays, columnRays + 160, low,
                                                      [](float a, double b) { return a < b; });
                const float* end = std::upper_bound(columnRays, columnRays + 160, high,
                                                    [](double a, float b) { return a < b; });
                i0 = std::max(i0, int(begin - columnRays));
                i1 = std::min(i1, int(end - columnRays) - 1);
            }
            if (i0 <= i1)
                addLamp(l, falloffBySquare, pairs, i0 / kBlock * kBlock,
                        (i1 / kBlock + 1) * kBlock);
        }
        if (dark < 0) {
            // Level 0 where no lamp reaches.
            for (int i = 0; i < b0; ++i)
                lightPair(table, 0, frame + row, out + row, i);
            for (int i = b0; i < b1; ++i)
                lightPair(table, std::min<uint32_t>(pairs.sums[i], 65535) >> 8, frame + row,
                          out + row, i);
            for (int i = b1; i < 160; ++i)
                lightPair(table, 0, frame + row, out + row, i);
            continue;
        }
        // Level 0 gives every colour the one dark colour: whole stretches of it are filled.
        std::memset(out + row, dark, size_t(2 * b0));
        std::memset(out + row + 2 * b1, dark, size_t(2 * (160 - b1)));
        for (int i = b0; i < b1; i += kBlock) {
            uint32_t any = 0; // below 256 exactly when every sum of the block is (level 0)
            for (int j = i; j < i + kBlock; ++j)
                any |= pairs.sums[j];
            if (any < 256) {
                std::memset(out + row + 2 * i, dark, 2 * kBlock);
                continue;
            }
            for (int j = i; j < i + kBlock; ++j)
                lightPair(table, std::min<uint32_t>(pairs.sums[j], 65535) >> 8, frame + row,
                          out + row, j);
        }
    }
}

void applyLightGlowPlain(const GlowData& glow, const CameraLight lights[kCatedralLights],
                         const uint8_t* frame, const float* depth, uint8_t* out) {
    // Lamps of size 0 (or any scale that is not finite) add nothing: left out once per frame.
    CameraLight lit[kCatedralLights];
    int litCount = 0;
    for (int k = 0; k < kCatedralLights; ++k)
        if (std::isfinite(lights[k].scale)) lit[litCount++] = lights[k];

    const uint16_t* falloff = glow.falloff.data();
    const uint8_t* table = glow.table.data();
    for (int p = 0; p < kGlowPixels; p += 2) {
        const float z = 65536.0f / depth[p];
        const float px = z * glow.pixelRays[2 * size_t(p)];
        const float py = z * glow.pixelRays[2 * size_t(p) + 1];
        uint32_t sum = 0;
        for (int k = 0; k < litCount; ++k) {
            const CameraLight& l = lit[k];
            // round() >= 64 exactly when the value is >= 63.5 (halves go to even: 64); the
            // negated tests also drop NaN. Depth first: it needs no ray.
            const float fc = std::fabs((z - l.z) * l.scale);
            if (!(fc < 63.5f)) continue;
            const float fa = std::fabs((px - l.x) * l.scale);
            if (!(fa < 63.5f)) continue;
            const float fb = std::fabs((py - l.y) * l.scale);
            if (!(fb < 63.5f)) continue;
            sum += falloff[roundHalfEven(fa) * 4096 + roundHalfEven(fb) * 64 + roundHalfEven(fc)];
        }
        const uint8_t* row = table + (std::min<uint32_t>(sum, 65535) >> 8) * 256;
        out[p] = row[frame[p]];
        out[p + 1] = row[frame[p + 1]];
    }
}

int32_t collectTexturedMeshes(Scene3D& model, MeshObject* meshes, int32_t capacity) {
    int32_t count = 0;
    for (int32_t i = 0; i < model.objectCount && count < capacity; ++i) {
        const ObjectEntry& e = model.objects[size_t(i)];
        if (e.kind != ObjectKind::Mesh || e.mappingListAt == 0) continue;
        prepareMesh(model, i, meshes[count]);
        ++count;
    }
    return count;
}

void Catedral::load() {
    palette = readPaletteAsset(kPaletteFile);
    model.loadFile(dataSource.pathFor(kModelFile), dataSource.offsetOf(kModelFile),
                   dataSource.sizeOf(kModelFile));
    loadModelTextures(model, bitmaps, palette);
    cameraPosition = model.readTrack("Camera01", TrackType::Position);
    cameraTarget = model.readTrack("Camera01", TrackType::Target);
    cameraRoll = model.readTrack("Camera01", TrackType::Roll);
    meshCount = collectTexturedMeshes(model, meshes, kCatedralMeshes);
    for (int k = 0; k < kCatedralLights; ++k) {
        std::snprintf(nameBuffer, sizeof nameBuffer, "LIGHT%02d", k + 1);
        lightTracks[k] = model.readTrack(nameBuffer, TrackType::Position);
    }
    glowPalette = palette;
    // The long computations each lengthen the loading bar.
    progressStep();
    glow.buildTable(glowPalette, glowColour);
    progressStep();
    glow.buildRays(glowScaleX, glowScaleY);
    progressStep();
    progressStep();
    glow.buildFalloff();
    // The depth buffer is made (zero-filled) here, not in start: the first frame faults no
    // page in.
    target.allocDepth(kGlowPixels);
}

void Catedral::precalc() {
    auto* out = static_cast<uint8_t*>(allocBlock(1, kPaletteBytes));
    model.loadFile(dataSource.pathFor(kModelFile), dataSource.offsetOf(kModelFile),
                   dataSource.sizeOf(kModelFile));
    reduceModelPalette(model, kPrecalcColours, out);
    std::snprintf(nameBuffer, sizeof nameBuffer, "%s", kPaletteFile);
    writePalette(out, dataSource.pathFor(nameBuffer), 0);
    freeBlock(out);
    model.unload();
}

void Catedral::start() {
    initModelView(target, {focal, nearPlane, farPlane, scaleX, scaleY}, buffers[0]);
    target.bindTarget();
    if (model.loaded()) {
        bindModelTextures(target, model, bitmaps);
        keptTextures.keep(target);
        model.unload();
    } else {
        keptTextures.bindAgain(target);
    }
    syncEvent.store(0, std::memory_order_relaxed);
    pulse = {};
}

void Catedral::drawFrame() {
    const float t = ShowClock;
    if (t >= kEndClock) {
        finished = 1; // the previous picture stays on screen
        return;
    }
    const int32_t f = int32_t(t);
    camera = cameraMatrixAt(f, cameraPosition, cameraTarget, cameraRoll, TrackMode::Repeat);

    const float flicker = flickerSize(showRandom(), t); // a fresh draw every frame
    pulse.update(t, syncEvent);
    float sizes[kCatedralLights];
    lightSizes(t, pulse.level, flicker, sizes);
    for (int k = 0; k < kCatedralLights; ++k)
        lightPositions[k] = evalVector(lightTracks[k], f, TrackMode::Repeat);

    renderList.beginFrame();
    renderList.setCamera(camera);
    for (int32_t i = 0; i < meshCount; ++i) {
        const MeshObject& m = meshes[i];
        if (renderList.testBox(m) == OutAll) continue;
        renderList.setFaceAttributes(uintptr_t(m.faceData), m.faceDataSize);
        renderList.addMesh(m.faceCount, m.faces, m.vertexCount, m.vertices,
                           attributeWord(ModePerspectiveDepth, CullKeepPositive));
    }
    for (int k = 0; k < kCatedralLights; ++k) {
        const Vector3 c = transformPoint(camera, lightPositions[k]); // without the y scale
        // A lamp of size 0 gets an infinite scale, which the glow pass leaves out.
        const float scale = sizes[k] != 0.0f ? 1.0f / sizes[k] : INFINITY;
        cameraLights[k] = {c.x, c.y, c.z, scale};
    }
    target.clearDepth(65536.0f / farPlane);
    target.renderFaces(renderList);
    applyLightGlow(glow, cameraLights, buffers[0], target.depth, ScreenBuffer8);
}

void Catedral::release() {
    for (MeshObject& m : meshes)
        m.release();
    meshCount = 0;
    for (Track** track : {&cameraPosition, &cameraTarget, &cameraRoll}) {
        delete *track;
        *track = nullptr;
    }
    for (Track*& track : lightTracks) {
        delete track;
        track = nullptr;
    }
    glow.release();
    target.releaseTarget();
    model.unload();
}
