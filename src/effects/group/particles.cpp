#include "effects/group/particles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int W = kGroupWidth, H = kGroupHeight;

// Calls visit(x, y) for every pixel above 64, column by column, at most `cap` times; returns
// the number of calls.
template <typename Visit>
int forEachBright(const uint8_t* pixels, bool forward, int cap, Visit visit) {
    int n = 0;
    for (int c = 0; c < W; ++c) {
        const int x = forward ? c : W - 1 - c;
        for (int r = 0; r < H; ++r) {
            const int y = forward ? r : H - 1 - r;
            if (pixels[y * W + x] <= kBrightAbove) continue;
            if (n == cap) return n;
            visit(n++, x, y);
        }
    }
    return n;
}

// Written as the old code's angle: 3.1415, not pi, in single precision.
float angle(int numerator) {
    return float(numerator) * 3.1415f / 256.0f;
}

uint8_t cool(int sum) {
    const int v = (sum >> 3) - 6;
    return uint8_t(v < 0 ? 0 : v);
}

constexpr int kBlock = 16;

bool darkBlock(const int16_t* partial) {
    int16_t highest = partial[0];
    for (int k = 1; k < kBlock; ++k)
        highest = std::max(highest, partial[k]);
    return highest < 8;
}

uint8_t addGlow(uint8_t v) {
    return uint8_t(v > 255 - 20 ? 255 : v + 20);
}

} // namespace

void buildParticleTables(ParticleTables& t) {
    t.distance.resize(kGroupPixels);
    t.ring.resize(kGroupPixels);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int dx = x - 160, dy = y - 100;
            const int d = int(std::sqrt(float(dx * dx + dy * dy))); // at most 188
            t.distance[y * W + x] = float(d);
            t.ring[y * W + x] = uint8_t(d);
        }
    t.sine.resize(256);
    t.cosine.resize(256);
    t.ripple.resize(256);
    for (int k = 0; k < 256; ++k) {
        t.sine[k] = std::sin(angle(2 * k));
        t.cosine[k] = std::cos(angle(2 * k));
        t.ripple[k] = int32_t(std::sin(angle(16 * k)) * 10.0f);
    }
}

void resetAttractors(Attractors& a) {
    const float weights[3] = {25.0f, 45.0f, -15.0f};
    for (int k = 0; k < 3; ++k) {
        a.x[k] = 160.0f;
        a.y[k] = 100.0f;
        a.weight[k] = weights[k];
    }
}

void moveAttractors(const ParticleTables& t, Attractors& a) {
    const float* S = t.sine.data();
    const float* C = t.cosine.data();
    const auto at = [](uint8_t i, int offset) { return uint8_t(i + offset); }; // wraps at 256
    a.x[0] = 80.0f * S[a.i0] + 160.0f;
    a.y[0] = 80.0f * C[a.i1] + 100.0f;
    a.weight[0] = 45.0f * S[at(a.i1, 27)] + 15.0f;
    a.x[1] = 80.0f * S[at(a.i0, 127)] + 160.0f;
    a.y[1] = 80.0f * C[at(a.i1, 127)] + 100.0f;
    a.weight[1] = 25.0f * S[a.i1];
    a.x[2] = 10.0f * S[at(a.i1, 27)] + 160.0f;
    a.y[2] = 10.0f * C[at(a.i2, 127)] + 100.0f;
    a.weight[2] = 55.0f * C[at(a.i1, 127)] + 15.0f;
    a.i0 = at(a.i0, 8);
    a.i1 = at(a.i1, 4);
    a.i2 = at(a.i2, 3);
}

int seedParticles(const uint8_t* picture, Particle* particles, int cap) {
    return forEachBright(picture, true, cap, [&](int n, int x, int y) {
        particles[n] = {float(x), float(y), float(x), float(y), 1.0f, 1.0f};
    });
}

int scanTargets(const uint8_t* text, bool forward, Particle* particles, int cap) {
    return forEachBright(text, forward, cap, [&](int n, int x, int y) {
        Particle& p = particles[n];
        p.targetX = float(x);
        p.targetY = float(y);
        p.vx = 1.0f;
        p.vy = 1.0f;
    });
}

void swirlParticles(Particle* particles, int count, const Attractors& a) {
    for (int n = 0; n < count; ++n) {
        Particle& p = particles[n];
        float ax = 0.0f, ay = 0.0f, d2 = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const float dx = a.x[k] - p.x, dy = a.y[k] - p.y;
            d2 = dx * dx + dy * dy;
            ax += dx * a.weight[k] / d2;
            ay += dy * a.weight[k] / d2;
        }
        // d2 is attractor 2's now. On an attractor the acceleration is 0/0: the comparison
        // fails and the particle stays.
        if (ax * ax + ay * ay < d2) {
            p.x += p.vx;
            p.y += p.vy;
            p.vx = 0.9f * p.vx + ax;
            p.vy = 0.9f * p.vy + ay;
        }
    }
}

void flyParticles(Particle* particles, int count) {
    for (int n = 0; n < count; ++n) {
        Particle& p = particles[n];
        if (p.x < p.targetX) p.x += 20.0f;
        if (p.x > p.targetX) p.x -= 20.0f;
        if (p.y < p.targetY) p.y += 20.0f;
        if (p.y > p.targetY) p.y -= 20.0f;
        if (std::fabs(p.y - p.targetY) <= 20.0f) p.y = p.targetY;
        if (std::fabs(p.x - p.targetX) <= 20.0f) p.x = p.targetX;
    }
}

void snapParticles(Particle* particles, int count) {
    for (int n = 0; n < count; ++n) {
        particles[n].x = particles[n].targetX;
        particles[n].y = particles[n].targetY;
    }
}

void plotParticles(const Particle* particles, int count, uint8_t* glow) {
    for (int n = 0; n < count; ++n) {
        const Particle& p = particles[n];
        // Truncated pixel 3 < px < 317 and 3 < py < 196, tested on the floats: a particle far
        // off screen (or not a number) is never converted, so it can write nowhere.
        if (!(p.x >= 4.0f && p.x < 317.0f && p.y >= 4.0f && p.y < 196.0f)) continue;
        uint8_t* g = glow + int(p.y) * W + int(p.x);
        g[0] = addGlow(g[0]);
        g[1] = addGlow(g[1]);
        g[-W] = addGlow(g[-W]);
        g[-1] = addGlow(g[-1]);
    }
}

void decayGlow(uint8_t* g) {
    // Pixel q := (sum of its eight neighbours) >> 3, minus 6, for q = 320 .. 63359 in order,
    // in place: the upper row and the left neighbour are already the new values. The first
    // one's upper left neighbour lies before the buffer and counts as 0.
    constexpr int kFirst = W, kEnd = W + 63040;
    g[kFirst] = cool(g[kFirst - 320] + g[kFirst - 319] + g[kFirst - 1] + g[kFirst + 1] +
                     g[kFirst + 319] + g[kFirst + 320] + g[kFirst + 321]);
    for (int q = kFirst + 1; q < kEnd; ++q)
        g[q] = cool(g[q - 321] + g[q - 320] + g[q - 319] + g[q - 1] + g[q + 1] + g[q + 319] +
                    g[q + 320] + g[q + 321]);
}

void decayGlowFast(uint8_t* g) {
    // Row by row: every neighbour but the left one (and, for the last pixel, the row's first,
    // which the row rewrites before it) is known before the row starts, so those sums are
    // taken in one loop the compiler vectorises; the left neighbour then runs along the row.
    // cool(s) = max(0, (s >> 3) - 6) = max(0, (s - 48) >> 3) with an arithmetic shift.
    int16_t partial[W];
    int left = g[W - 1]; // the first pixel's left neighbour: the last of row 0
    for (int row = 1; row <= 197; ++row) {
        uint8_t* r = g + row * W;
        const uint8_t* up = r - W;
        const uint8_t* down = r + W;
        for (int x = 1; x < W - 1; ++x)
            partial[x] = int16_t(up[x - 1] + up[x] + up[x + 1] + r[x + 1] + down[x - 1] + down[x] +
                                 down[x + 1] - 48);
        // Column 0's upper left and lower left neighbours are, in the flat image, the last
        // pixels of the row two above (none before the buffer's start) and of this row.
        partial[0] = int16_t((row > 1 ? up[-1] : 0) + up[0] + up[1] + r[1] + r[W - 1] + down[0] +
                             down[1] - 48);
        // Column 319's upper right neighbour is this row's column 0, added below once new;
        // its right and lower right ones are the next rows' first pixels.
        partial[W - 1] =
            int16_t(up[W - 2] + up[W - 1] + r[W] + down[W - 2] + down[W - 1] + down[W] - 48);
        for (int x0 = 0; x0 < W - 1; x0 += kBlock) {
            const int end = std::min(x0 + kBlock, W - 1);
            // Dark stretch: from a left of 0, sums below 8 give 0 all along.
            if (left == 0 && end - x0 == kBlock && darkBlock(partial + x0)) {
                std::memset(r + x0, 0, kBlock);
                continue;
            }
            for (int x = x0; x < end; ++x) {
                const int s = partial[x] + left;
                left = s < 0 ? 0 : s >> 3;
                r[x] = uint8_t(left);
            }
        }
        const int s = partial[W - 1] + r[0] + left;
        left = s < 0 ? 0 : s >> 3;
        r[W - 1] = uint8_t(left);
    }
}

void addGlowField(uint8_t* glow, const uint8_t* increments) {
    for (int i = 0; i < kGroupPixels; ++i) {
        const int v = glow[i] + increments[i];
        glow[i] = uint8_t(v > 255 ? 255 : v);
    }
}

void compositeGlow(const uint8_t* glow, const uint8_t* ripple, const uint8_t* background,
                   uint8_t* screen) {
    for (int i = 0; i < kGroupPixels; ++i) {
        const int v = glow[i] + ((ripple[i] + background[i]) >> 1);
        screen[i] = uint8_t(v > 255 ? 255 : v);
    }
}

void rippleBackground(const ParticleTables& t, const uint8_t* background, int32_t phase,
                      uint8_t* ripple) {
    const float* distance = t.distance.data();
    const int32_t* wave = t.ripple.data();
    for (int i = 15; i <= 63984; ++i) {
        // The entry as an unsigned 16-bit offset: -10 wraps to 65526, so mod 65536 it
        // shifts back; from 15 to 63984 the source stays within the 64000 pixels.
        const uint32_t r = uint16_t(wave[(int32_t(distance[i]) - phase) & 255]);
        ripple[i] = background[(uint32_t(i) + r) & 0xFFFF];
    }
}

void rippleBackgroundFast(const ParticleTables& t, const uint8_t* background, int32_t phase,
                          uint8_t* ripple) {
    // A pixel's shift depends on it only through its truncated distance, which the ring table
    // holds as a byte: one shift per distance, then two plain lookups a pixel.
    uint16_t shift[256];
    for (int d = 0; d < 256; ++d)
        shift[d] = uint16_t(t.ripple[(d - phase) & 255]);
    const uint8_t* ring = t.ring.data();
    for (int i = 15; i <= 63984; ++i)
        ripple[i] = background[(uint32_t(i) + shift[ring[i]]) & 0xFFFF];
}
