#include "forge/scenes/foc.h"

#include "forge/common/canvas.h"
#include "forge/common/noise.h"
#include "forge/common/palette_build.h"
#include "forge/common/random.h"
#include "forge/pictures/pictures.h"

#include <algorithm>
#include <cmath>

namespace forge {

namespace {

constexpr int W = 320, H = 200;
constexpr int kHorizon = 150; // the lake's shore line
constexpr uint32_t kSeed = 0xF0C1;

// Palette bands of the landscape: first index and count.
struct Band {
    int first, count;
};
constexpr Band Sky = {81, 56}, Sun = {137, 12}, Far = {149, 20}, Mid = {169, 20}, Near = {189, 18},
               Water = {207, 44}, Star = {251, 5};

uint8_t shade(Band band, float t, int x, int y) {
    return ditheredIndex(t, band.first, band.count, x, y);
}

void buildPalette(Palette768& p) {
    setColour(p, 0, {0, 0, 0});
    // Flames: the rise pass writes 78 and less, cooling by 2 a row; low values glow dark red.
    setRamp(
        p, 1, 80,
        {{6, 0, 0}, {30, 2, 0}, {52, 10, 0}, {63, 30, 0}, {63, 50, 8}, {63, 62, 40}, {63, 63, 58}},
        0.9f);
    setRamp(p, Sky.first, Sky.count,
            {{2, 2, 10}, {10, 6, 24}, {26, 12, 34}, {46, 20, 34}, {60, 34, 26}, {63, 50, 26}});
    setRamp(p, Sun.first, Sun.count, {{63, 46, 18}, {63, 58, 36}, {63, 63, 54}});
    setRamp(p, Far.first, Far.count, {{16, 10, 28}, {30, 18, 36}, {44, 28, 40}});
    setRamp(p, Mid.first, Mid.count, {{6, 4, 14}, {14, 9, 24}, {26, 14, 28}});
    setRamp(p, Near.first, Near.count, {{1, 2, 4}, {4, 7, 10}, {10, 12, 16}});
    setRamp(p, Water.first, Water.count,
            {{1, 2, 8}, {8, 6, 20}, {22, 12, 28}, {42, 22, 28}, {58, 40, 24}, {63, 56, 34}});
    setRamp(p, Star.first, Star.count, {{40, 40, 50}, {63, 63, 63}});
}

// Ridge heights of one mountain range: fractal noise along x.
float ridge(int x, float base, float amplitude, float frequency, uint32_t seed) {
    return base - amplitude * fractalNoise(float(x) * frequency, 0.5f, seed, 5, 0, true);
}

struct Landscape {
    float far[W], mid[W], near[W];
};

// What the sky, sun and mountains show at (x, y) above the shore: band and shade.
uint8_t above(const Landscape& l, int x, int y, float fx, float fy) {
    const float sunX = 212.0f, sunY = 118.0f, sunR = 19.0f;
    const float sunDist = std::hypot(fx - sunX, fy - sunY);
    if (float(y) >= l.near[x]) {
        const float t = 0.55f * fractalNoise(fx / 9.0f, fy / 9.0f, kSeed + 7, 4) +
                        0.25f * std::max(0.0f, 1.0f - (fy - l.near[x]) / 10.0f);
        return shade(Near, t, x, y);
    }
    if (float(y) >= l.mid[x]) {
        const float rim = std::max(0.0f, 1.0f - (fy - l.mid[x]) / 14.0f);
        const float light = std::max(0.0f, 1.0f - std::fabs(fx - sunX) / 180.0f);
        const float t =
            0.45f * fractalNoise(fx / 14.0f, fy / 10.0f, kSeed + 5, 4) + 0.45f * rim * light;
        return shade(Mid, t, x, y);
    }
    if (float(y) >= l.far[x]) {
        const float haze = (fy - l.far[x]) / 40.0f;
        const float t = 0.5f * fractalNoise(fx / 20.0f, fy / 12.0f, kSeed + 3, 4) + 0.5f * haze;
        return shade(Far, t, x, y);
    }
    if (sunDist < sunR) return shade(Sun, 1.0f - sunDist / sunR, x, y);
    // Sky: dark above, warm at the horizon, brighter near the sun, thin streaks of cloud.
    const float glow = std::max(0.0f, 1.0f - sunDist / 120.0f);
    const float cloud = fractalNoise(fx / 70.0f, fy / 9.0f, kSeed + 11, 5) *
                        std::clamp((fy - 40.0f) / 80.0f, 0.0f, 1.0f);
    const float t =
        std::pow(fy / float(kHorizon), 1.6f) + 0.35f * glow * glow + 0.18f * (cloud - 0.5f);
    return shade(Sky, t, x, y);
}

} // namespace

Picture focPicture() {
    Picture pic(W, H);
    buildPalette(pic.palette);
    Landscape l;
    for (int x = 0; x < W; ++x) {
        // Peaks rise highest towards the left; a saddle at the right holds the sun.
        const float fx = float(x);
        const float saddle = 26.0f * std::exp(-((fx - 212.0f) * (fx - 212.0f)) / 1800.0f);
        l.far[x] =
            ridge(x, 168.0f + saddle - 0.1f * (320.0f - fx), 165.0f, 1.0f / 70.0f, kSeed + 1);
        l.mid[x] = ridge(x, 196.0f, 130.0f, 1.0f / 45.0f, kSeed + 2);
        // Dark wooded shores come down to the water at the left and right; the lake is open
        // between them.
        const float left = std::max(0.0f, 110.0f - fx), right = std::max(0.0f, fx - 250.0f);
        const float shore = std::max(left * 0.9f, right * 1.1f);
        l.near[x] = shore > 0.0f ? ridge(x, 200.0f - shore * 0.6f, 30.0f, 1.0f / 25.0f, kSeed + 4)
                                 : float(H + 10);
    }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            if (y < kHorizon || float(y) >= l.near[x]) {
                pic.at(x, y) = above(l, x, y, fx, fy);
                continue;
            }
            // The lake mirrors what stands above the shore, rippled and darkened with depth.
            const float depth = float(y - kHorizon);
            const float ripple = 2.5f * std::sin(depth * 0.9f + fx * 0.05f) *
                                 (0.3f + 0.7f * valueNoise(fx / 12.0f, fy / 2.0f, kSeed + 13));
            const int mx = std::clamp(int(fx + ripple), 0, W - 1);
            const int my = std::clamp(kHorizon - 1 - int(depth * 1.6f), 0, kHorizon - 1);
            const uint8_t seen = above(l, mx, my, float(mx) + 0.5f, float(my) + 0.5f);
            float t;
            if (seen >= Sky.first && seen < Sky.first + Sky.count)
                t = float(seen - Sky.first) / float(Sky.count - 1);
            else if (seen >= Sun.first && seen < Sun.first + Sun.count)
                t = 1.0f;
            else if (seen >= Far.first && seen < Far.first + Far.count)
                t = 0.3f + 0.2f * float(seen - Far.first) / float(Far.count - 1);
            else if (seen >= Mid.first && seen < Mid.first + Mid.count)
                t = 0.12f + 0.15f * float(seen - Mid.first) / float(Mid.count - 1);
            else
                t = 0.04f;
            t *= 1.0f - 0.35f * depth / float(H - kHorizon);
            pic.at(x, y) = shade(Water, t, x, y);
        }
    // A few stars in the dark upper sky.
    ForgeRandom rng(kSeed);
    for (int k = 0; k < 60; ++k) {
        const int x = int(rng.below(W)), y = int(rng.below(70));
        const uint8_t p = pic.at(x, y);
        if (p < Sky.first + Sky.count / 4 && y < l.far[x])
            pic.at(x, y) = uint8_t(Star.first + rng.below(Star.count));
    }
    return pic;
}

bool forgeFoc(const std::string& dir, std::string& error) {
    return savePicture(dir, "Foc1.gif", focPicture(), error);
}

} // namespace forge
