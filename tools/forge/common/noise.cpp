/*
 * Lattice noise built on an integer hash. Each lattice corner gets a value or a gradient direction
 * from hash32 of its wrapped coordinates, and the position inside the cell is smoothed by fade
 * before bilinear blending. fractalNoise sums octaves of either kind, with a different seed for
 * each octave, and divides by the summed amplitudes.
 */
#include "forge/common/noise.h"

#include <cmath>

namespace forge {

namespace {

// A modulo that never returns a negative, so negative coordinates wrap into 0..period-1; wrap(-1,
// 4) is 3. A period of 0 or less leaves v unchanged.
int wrap(int v, int period) {
    if (period <= 0) return v;
    int m = v % period;
    return m < 0 ? m + period : m;
}

// Quintic fade: first and second derivative 0 at the lattice points, so no creases.
float fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}
float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// The low three bits of the hash pick one of eight gradients, and the result is that gradient's
// dot product with the offset from the corner.
float gradientDot(uint32_t h, float dx, float dy) {
    // Eight directions of equal weight; the diagonals are scaled to unit length.
    constexpr float d = 0.70710678f;
    switch (h & 7u) {
    case 0:
        return dx;
    case 1:
        return -dx;
    case 2:
        return dy;
    case 3:
        return -dy;
    case 4:
        return d * (dx + dy);
    case 5:
        return d * (dx - dy);
    case 6:
        return d * (-dx + dy);
    default:
        return d * (-dx - dy);
    }
}

} // namespace

uint32_t hash32(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u;
    h ^= uint32_t(x) * 0x85EBCA77u;
    h = (h << 13) | (h >> 19);
    h ^= uint32_t(y) * 0xC2B2AE3Du;
    h *= 0x27D4EB2Fu;
    h ^= h >> 15;
    h *= 0x165667B1u;
    h ^= h >> 13;
    return h;
}

// The top 24 bits of each corner's hash, divided by 2^24 - 1, give a value in 0..1, and blending
// keeps the result within that range.
float valueNoise(float x, float y, uint32_t seed, int period) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int x0 = int(fx), y0 = int(fy);
    const float tx = fade(x - fx), ty = fade(y - fy);
    auto v = [&](int i, int j) {
        return float(hash32(wrap(i, period), wrap(j, period), seed) >> 8) * (1.0f / 16777215.0f);
    };
    return lerp(lerp(v(x0, y0), v(x0 + 1, y0), tx), lerp(v(x0, y0 + 1), v(x0 + 1, y0 + 1), tx), ty);
}

float gradientNoise(float x, float y, uint32_t seed, int period) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int x0 = int(fx), y0 = int(fy);
    const float dx = x - fx, dy = y - fy;
    // Each corner's gradient is dotted with the vector from that corner to the point, so the
    // result is exactly 0 on a lattice point.
    auto g = [&](int i, int j, float ox, float oy) {
        return gradientDot(hash32(wrap(x0 + i, period), wrap(y0 + j, period), seed), ox, oy);
    };
    const float tx = fade(dx), ty = fade(dy);
    return lerp(lerp(g(0, 0, dx, dy), g(1, 0, dx - 1, dy), tx),
                lerp(g(0, 1, dx, dy - 1), g(1, 1, dx - 1, dy - 1), tx), ty);
}

// Gradient noise is first mapped from about -1..1 to about 0..1. Octave o weighs 0.5^o, so 3
// octaves total 1.75 and sum / total is a weighted mean. octaves must be at least 1 for total to
// be non-zero, and the clamp catches gradient sums outside 0..1.
float fractalNoise(float x, float y, uint32_t seed, int octaves, int period, bool gradient) {
    float sum = 0.0f, amplitude = 1.0f, total = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        const uint32_t s = seed + uint32_t(o) * 1013u;
        const float n =
            gradient ? gradientNoise(x, y, s, period) * 0.5f + 0.5f : valueNoise(x, y, s, period);
        sum += n * amplitude;
        total += amplitude;
        amplitude *= 0.5f;
        x *= 2.0f;
        y *= 2.0f;
        // period doubles along with the frequency, so every octave repeats over the same span; a
        // period of 0 stays 0.
        period *= 2;
    }
    const float v = sum / total;
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

} // namespace forge
