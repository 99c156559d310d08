#include "forge/scenes/group.h"

#include "forge/common/canvas.h"
#include "forge/common/lettering.h"
#include "forge/common/noise.h"
#include "forge/common/random.h"
#include "forge/common/shapes.h"
#include "forge/pictures/pictures.h"

#include <algorithm>
#include <cmath>

namespace forge {

namespace {

constexpr int W = 320, H = 200;
constexpr uint32_t kSeed = 0x6B07;
constexpr float kPi = 3.14159265f;
constexpr int kHorizon = 128; // the grid floor's horizon in Fons

// A four-pointed star: two thin diamonds crossed, points at r, half-width r x waist.
bool inStar(float x, float y, float cx, float cy, float r, float waist) {
    const float dx = std::fabs(x - cx) / r, dy = std::fabs(y - cy) / r;
    return dx + dy / waist <= 1.0f || dx / waist + dy <= 1.0f;
}

} // namespace

Palette768 groupPalette() {
    Palette768 p{};
    // The background: night blue rising to a dusky violet.
    setRamp(p, 0, 64, {{0, 0, 3}, {2, 3, 12}, {8, 8, 24}, {18, 12, 34}, {26, 16, 40}});
    // The glow climbs on from there: violet, magenta, red, orange, gold, yellow, white.
    setRamp(p, 64, 192,
            {{26, 16, 40},
             {40, 14, 46},
             {54, 12, 40},
             {62, 18, 22},
             {63, 34, 8},
             {63, 48, 10},
             {63, 58, 28},
             {63, 63, 50},
             {63, 63, 63}});
    return p;
}

Picture groupTitle() {
    Canvas shape(W, H);
    // The emblem: a ring round a four-pointed star, above the name.
    drawRing(shape, 160, 46, 34, 8.0f, 1.0f);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (inStar(float(x) + 0.5f, float(y) + 0.5f, 160, 46, 27, 0.34f)) shape.at(x, y) = 1.0f;
    for (int k = 0; k < 8; ++k) {
        const float a = float(k) * kPi / 4.0f + kPi / 8.0f;
        drawDisc(shape, 160 + 44 * std::cos(a), 46 + 44 * std::sin(a), 3.5f, 1.0f);
    }
    drawCaption(shape, "VELMORA", 160, 96, 46, 12.0f, 1.0f);
    drawCaption(shape, "GREETINGS", 160, 158, 22, 3.5f, 1.0f);
    // Rules either side of the greeting, and a dust of sparks that the swirl spreads first.
    drawLine(shape, 22, 170, 76, 170, 4.0f, 1.0f);
    drawLine(shape, 244, 170, 298, 170, 4.0f, 1.0f);
    ForgeRandom rng(kSeed + 3);
    for (int k = 0; k < 70; ++k) {
        const float x = rng.range(8, 312), y = rng.range(8, 192);
        if (shape.at(int(x), int(y)) == 0.0f) drawDisc(shape, x, y, rng.range(1.2f, 2.2f), 1.0f);
    }

    Picture pic(W, H);
    pic.palette = groupPalette();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float v = shape.at(x, y);
            // Bright shapes (above 64) shaded warm to white from top to bottom; the rest a
            // dark haze that makes no particle.
            if (v > 0.5f)
                pic.at(x, y) = uint8_t(150 + (105 * y) / H);
            else
                pic.at(x, y) =
                    uint8_t(8 + int(40.0f * v) +
                            int(8.0f * fractalNoise(float(x) / 40.0f, float(y) / 40.0f, kSeed, 4)));
        }
    return pic;
}

Picture groupBackground() {
    Canvas sky(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            if (y < kHorizon) {
                // Dark at the top, a glow towards the horizon, a nebula drifting across.
                const float height = fy / float(kHorizon);
                const float cloud = fractalNoise(fx / 64.0f, fy / 40.0f, kSeed + 1, 5);
                const float band = std::exp(-std::pow((fy - 60.0f - 0.15f * fx) / 38.0f, 2.0f));
                sky.at(x, y) = 0.12f + 0.35f * height * height +
                               0.45f * band * std::pow(cloud, 1.5f) + 0.12f * (cloud - 0.5f);
            } else {
                // The floor: a perspective grid glowing faintly, fading into the distance.
                const float depth = (fy - float(kHorizon)) / float(H - kHorizon); // 0..1
                const float z = 1.0f / (depth + 0.06f);
                const float u = (fx - 160.0f) / 160.0f * z * 4.0f;
                const float v = z * 2.0f;
                const float du = std::fabs(u - std::round(u)), dv = std::fabs(v - std::round(v));
                const float lineWidth = 0.02f * z;
                const float line = std::max(std::clamp(1.0f - du / lineWidth, 0.0f, 1.0f),
                                            std::clamp(1.0f - dv / (lineWidth * 1.4f), 0.0f, 1.0f));
                const float haze = std::exp(-depth * 6.0f);
                sky.at(x, y) = 0.08f + 0.35f * haze + 0.55f * line * (0.4f + 0.6f * depth);
            }
        }
    Picture pic(W, H);
    pic.palette = groupPalette();
    toIndices(sky, pic, 1, 63, true);
    ForgeRandom rng(kSeed + 2);
    for (int k = 0; k < 110; ++k) {
        const int x = int(rng.below(W)), y = int(rng.below(kHorizon - 10));
        pic.at(x, y) = uint8_t(std::max<int>(pic.at(x, y), 40 + int(rng.below(23))));
    }
    return pic;
}

bool forgeGroup(const std::string& dir, std::string& error) {
    return savePicture(dir, "pres1.gif", groupTitle(), error) &&
           savePicture(dir, "Fons.gif", groupBackground(), error);
}

} // namespace forge
