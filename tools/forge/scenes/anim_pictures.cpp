#include "forge/scenes/anim_pictures.h"

#include "forge/common/canvas.h"
#include "forge/common/noise.h"
#include "forge/common/palette_build.h"
#include "forge/common/random.h"

#include <algorithm>
#include <cmath>

namespace forge {

namespace {

constexpr int N = 256;
constexpr float kPi = 3.14159265f;
constexpr uint32_t kSeed = 0xA417;

// A tiling noise of `cells` lattice cells across the texture.
float tiled(int x, int y, int cells, uint32_t seed, int octaves = 4) {
    const float k = float(cells) / float(N);
    return fractalNoise(float(x) * k, float(y) * k, seed, octaves, cells);
}

float unitHash(int a, int b, uint32_t seed) {
    return float(hash32(a, b, seed) & 0xFFFF) / 65535.0f;
}

// A smooth wave with `cycles` whole periods across the texture.
float wave(float position, int cycles) {
    return std::sin(2.0f * kPi * float(cycles) * position / float(N));
}

template <typename Shade> Picture texture(const Palette768& palette, Shade shade) {
    Picture pic(N, N);
    pic.palette = palette;
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
            pic.at(x, y) = shade(x, y);
    return pic;
}

// ---- Anim1: four bands of seven usable colours ---------------------------------------------

uint8_t band(int b, float t, int x, int y) {
    return ditheredIndex(std::clamp(t, 0.0f, 1.0f), 64 * b + 1, 7, x, y);
}

Palette768 anim1Palette() {
    Palette768 p{};
    const Rgb slate[] = {{5, 6, 9}, {8, 9, 14}, {56, 58, 60}};
    setRamp(p, 0, 1, {slate[0], slate[1]});
    setRamp(p, 1, 7, {{8, 9, 14}, {18, 20, 27}, {33, 35, 40}, {48, 49, 52}, {60, 60, 60}});
    setRamp(p, 64, 8, {{12, 6, 3}, {24, 12, 6}, {40, 24, 13}, {52, 38, 24}, {61, 52, 38}});
    setRamp(p, 128, 8, {{12, 7, 1}, {28, 17, 3}, {46, 32, 8}, {58, 47, 18}, {63, 60, 40}});
    setRamp(p, 192, 8, {{2, 9, 8}, {5, 20, 16}, {12, 34, 26}, {26, 48, 38}, {46, 62, 52}});
    return p;
}

// Floor: 4 x 4 marble tiles, light and dark alternating, veins winding through both.
uint8_t marbleFloor(int x, int y) {
    const int tx = x / 64, ty = y / 64, ex = x % 64, ey = y % 64;
    const int edge = std::min({ex, ey, 63 - ex, 63 - ey});
    if (edge < 2) return band(0, 0.04f, x, y);
    const float m = tiled(x, y, 8, kSeed + 1);
    const float vein =
        std::pow(1.0f - std::fabs(wave(float(x + y), 3) * 0.5f + std::sin(7.0f * m) * 0.5f), 10.0f);
    const float grain = tiled(x, y, 32, kSeed + 2, 3) - 0.5f;
    const float bevel = edge < 5 ? 0.08f * float(5 - edge) / 3.0f : 0.0f;
    if ((tx + ty) % 2 == 0) return band(0, 0.78f + 0.2f * grain - 0.45f * vein - bevel, x, y);
    return band(0, 0.26f + 0.15f * grain + 0.35f * vein - bevel, x, y);
}

// Stone blocks for a wall seen with texture columns running upwards: courses of `course`
// columns, blocks `length` rows long, every other course shifted by half a block.
float blockShade(int x, int y, int course, int length, uint32_t seed) {
    const int c = x / course, h = x % course;
    const int w = (y + (c % 2) * (length / 2)) % length, b = (y + (c % 2) * (length / 2)) / length;
    if (h < 2 || w < 2) return 0.03f;
    const float tone = 0.42f + 0.3f * unitHash(c, b, seed);
    const float grain = tiled(x, y, 32, seed + 1, 3) - 0.5f;
    float t = tone + 0.28f * grain;
    if (h >= course - 4) t += 0.15f; // the top edge catches the light
    if (h < 5 || w < 5) t -= 0.12f;  // the mortar's shadow
    return t;
}

uint8_t wallStone(int x, int y) {
    return band(1, blockShade(x, y, 64, 128, kSeed + 10), x, y);
}

// Small ball: brass with a spiral of bright bands (diagonal stripes wrap around the sphere).
uint8_t brassSpiral(int x, int y) {
    const float s = wave(float(x + y), 4);
    const float stripe = std::clamp(s * 3.0f, -1.0f, 1.0f);
    const float grain = tiled(x, y, 32, kSeed + 20, 3) - 0.5f;
    return band(2, 0.55f + 0.3f * stripe + 0.2f * grain, x, y);
}

// Post and rods: brushed brass with a raised ring every 64 rows.
uint8_t brassRings(int x, int y) {
    const int r = y % 64;
    const float brush = unitHash(x, 0, kSeed + 30) - 0.5f;
    float t = 0.5f + 0.16f * brush + 0.1f * (tiled(x, y, 16, kSeed + 31, 2) - 0.5f);
    if (r < 12) t = 0.3f + 0.65f * std::sin(kPi * float(r) / 12.0f);
    return band(2, t, x, y);
}

// Bored ball: a jade chequer of 8 x 8 bevelled cells (latitude and longitude on the sphere).
uint8_t jadeChequer(int x, int y) {
    const int cx = x / 32, cy = y / 32, ex = x % 32, ey = y % 32;
    if (ex < 1 || ey < 1) return band(3, 0.02f, x, y);
    const bool light = (cx + cy) % 2 == 0;
    float t = light ? 0.7f : 0.3f;
    t += 0.18f * (tiled(x, y, 16, kSeed + 40, 3) - 0.5f);
    if (ex < 4 || ey < 4) t += 0.18f;
    if (ex > 28 || ey > 28) t -= 0.18f;
    return band(3, t, x, y);
}

// Pillars: one flute per texture width (sixteen around a pillar), with marble veins.
uint8_t jadeFlutes(int x, int y) {
    const float flute = wave(float(x), 1);
    const float m = tiled(x, y, 8, kSeed + 50);
    const float vein = std::pow(1.0f - std::fabs(std::sin(wave(float(y), 2) + 6.0f * m)), 12.0f);
    return band(3, 0.5f + 0.35f * flute - 0.3f * vein + 0.12f * (m - 0.5f), x, y);
}

// ---- Anim2: colours 1..15, 16..31 their twins under water -------------------------------------

constexpr int kWood = 1, kWater = 6, kStone = 11;

uint8_t five(int first, float t, int x, int y) {
    return ditheredIndex(std::clamp(t, 0.0f, 1.0f), first, 5, x, y);
}

Palette768 anim2Base() {
    Palette768 p{};
    setColour(p, 0, {1, 1, 2});
    setRamp(p, kWood, 5, {{14, 7, 3}, {26, 14, 6}, {40, 25, 11}, {54, 38, 20}});
    setRamp(p, kWater, 5, {{3, 9, 20}, {7, 20, 35}, {16, 34, 50}, {44, 58, 63}});
    setRamp(p, kStone, 5, {{12, 11, 11}, {24, 22, 20}, {38, 35, 31}, {52, 49, 44}});
    // Seen through water or glass: the same colours, bluish-green and a little veiled.
    for (int c = 0; c < 16; ++c)
        for (int k = 0; k < 3; ++k) {
            const float tint[3] = {6.0f, 24.0f, 30.0f};
            const float v = 0.55f * float(p[size_t(3 * c + k)]) + 0.45f * tint[k];
            p[size_t(3 * (c + 16) + k)] = uint8_t(std::lround(std::min(v, 63.0f)));
        }
    return p;
}

// Planks along the rows, grain running along them, a joint every 128 columns.
uint8_t woodPlanks(int x, int y) {
    const int plank = y / 32, r = y % 32;
    if (r < 2) return kWood;
    const int shift = int(hash32(plank, 1, kSeed + 60) % 128u);
    if ((x + shift) % 128 < 2) return kWood;
    const float m = tiled(x, y, 16, kSeed + 61, 3);
    const float rings = 0.5f + 0.5f * std::sin(2.0f * kPi * (float(y) / 6.4f + 3.0f * m));
    const float tone = 0.35f + 0.3f * unitHash(plank, (x + shift) / 128, kSeed + 62);
    float t = tone + 0.3f * rings * rings - 0.1f;
    if (r < 5) t -= 0.12f;
    return five(kWood, t, x, y);
}

// Water: deep blue crossed by a bright caustic net.
uint8_t waterCaustics(int x, int y) {
    const float a = tiled(x, y, 8, kSeed + 70, 3), b = tiled(x, y, 8, kSeed + 71, 3);
    const float net = std::pow(1.0f - std::fabs(2.0f * a - 1.0f), 5.0f) +
                      0.6f * std::pow(1.0f - std::fabs(2.0f * b - 1.0f), 7.0f);
    return five(kWater, 0.22f + 0.5f * net + 0.15f * (tiled(x, y, 32, kSeed + 72, 2) - 0.5f), x, y);
}

uint8_t stoneWall(int x, int y) {
    return five(kStone, blockShade(x, y, 32, 64, kSeed + 80), x, y);
}

// The background: dim stone blocks and two bevelled wooden frames around the windows the
// scene draws into (columns 5..156, rows 15..146 and columns 165..316, rows 55..186).
Picture background(const Palette768& scene) {
    Picture pic(320, 200);
    pic.palette = scene;
    struct Window {
        int x0, y0, x1, y1;
    };
    const Window windows[2] = {{5, 15, 156, 146}, {165, 55, 316, 186}};
    auto shaded = [](int colour, int shade) { return uint8_t(colour + 32 * shade); };
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            // The wall: stone courses of 20 rows, blocks of 40 columns, in shades 1 and 2.
            const int c = y / 20, h = y % 20, w = (x + (c % 2) * 20) % 40;
            const float tone = 0.3f + 0.25f * unitHash(c, (x + (c % 2) * 20) / 40, kSeed + 90) +
                               0.3f * (tiled(x % 256, y, 32, kSeed + 91, 3) - 0.5f);
            const int stone = kStone + std::clamp(int(tone * 5.0f), 0, 4);
            uint8_t v = (h == 0 || w == 0) ? shaded(0, 0) : shaded(stone, h == 1 ? 2 : 1);
            for (const Window& win : windows) {
                // Distances beyond each side; the largest tells the side a pixel lies on.
                const int top = win.y0 - y, left = win.x0 - x, bottom = y - win.y1,
                          right = x - win.x1;
                const int d = std::max({top, left, bottom, right}); // > 0 outside the window
                if (d <= 0) {
                    v = shaded(0, 0);
                } else if (d <= 3) {
                    // Lit from the top left: the top and left sides bright, the others dark.
                    const bool lit = d == top || d == left;
                    v = shaded(kWood + (d == 2 ? 3 : 2), lit ? 7 - d : 1 + (d == 2));
                }
            }
            pic.at(x, y) = v;
        }
    return pic;
}

} // namespace

std::array<uint8_t, 768> anim2ScenePalette(const std::array<uint8_t, 768>& base) {
    std::array<uint8_t, 768> p{};
    for (int a = 0; a < 32; ++a)
        for (int k = 0; k < 3; ++k) {
            const int x = (4 * base[size_t(3 * a + k)] + 63) / 5;
            for (int o = 0; o < 8; ++o)
                p[size_t(3 * (a + 32 * o) + k)] = uint8_t(x * (o + 4) / 11);
        }
    return p;
}

std::vector<NamedPicture> anim1Pictures() {
    const Palette768 p = anim1Palette();
    return {{"mtext.gif", texture(p, marbleFloor)},  {"mtext1.gif", texture(p, brassSpiral)},
            {"mtext2.gif", texture(p, jadeChequer)}, {"mtext3.gif", texture(p, jadeFlutes)},
            {"mtext7.gif", texture(p, brassRings)},  {"Paret.gif", texture(p, wallStone)}};
}

std::vector<NamedPicture> anim2Pictures() {
    const Palette768 base = anim2Base();
    Palette768 textures = anim2ScenePalette(base);
    std::copy(base.begin(), base.begin() + 96, textures.begin()); // the scene reads these 32
    return {{"RFusta.gif", texture(textures, woodPlanks)},
            {"RAigua.gif", texture(textures, waterCaustics)},
            {"RParets.gif", texture(textures, stoneWall)},
            {"RFons.gif", background(anim2ScenePalette(base))}};
}

} // namespace forge
