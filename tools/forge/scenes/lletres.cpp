#include "forge/scenes/lletres.h"

#include "assets/palette_tables.h"
#include "forge/common/noise.h"
#include "forge/common/random.h"
#include "forge/palettes/palettes.h"
#include "forge/pictures/pictures.h"

#include <algorithm>
#include <cmath>

namespace forge {

namespace {

constexpr int N = 256; // both textures are 256x256 and wrap at their edges
constexpr uint32_t kSeed = 0x11E7;
// The palette's bands (see the header): the background's path runs through the sky band and
// on through the light band; the rope band between them is never drawn by the textures.
constexpr int kSkyCount = 64, kRopeFirst = 64, kRopeCount = 128, kLightFirst = 192,
              kLightCount = 48, kGreyFirst = 240, kWhite = 255;

// Distance from c to the nearest multiple of period, on a ring of N pixels.
float ringDistance(float c, float period) {
    const float m = c - period * std::floor(c / period);
    return std::min(m, period - m);
}

// A brightness 0..1 along the background's path: the sky band, then the light band.
uint8_t pathIndex(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    const int step = int(std::lround(v * float(kSkyCount + kLightCount - 1)));
    return uint8_t(step < kSkyCount ? step : kLightFirst + step - kSkyCount);
}

Picture skyTexture() { // lleimg01
    Picture pic(N, N);
    pic.palette = lletresPalette();
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const float fx = float(x), fy = float(y);
            // Clouds at a period of four cells of 64 pixels: they wrap at 256.
            const float cloud = fractalNoise(fx / 64.0f, fy / 64.0f, kSeed + 1, 4, 4);
            const float wisp = fractalNoise(fx / 32.0f, fy / 32.0f, kSeed + 2, 3, 8);
            const float v =
                std::pow(std::clamp(cloud * 1.35f - 0.3f, 0.0f, 1.0f), 1.6f) * 0.42f + 0.08f * wisp;
            pic.at(x, y) = pathIndex(v);
        }
    // Stars: most a single grey point, some with a glint of four short arms.
    ForgeRandom rng(kSeed + 3);
    for (int k = 0; k < 420; ++k) {
        const int x = int(rng.below(N)), y = int(rng.below(N));
        const float b = rng.unit();
        const int core = kGreyFirst + 6 + int(b * float(kWhite - kGreyFirst - 6));
        pic.at(x, y) = uint8_t(core);
        if (b > 0.86f) {
            const int arm = kGreyFirst + 4 + int(b * 5.0f);
            for (auto [ox, oy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                pic.at((x + ox) & (N - 1), (y + oy) & (N - 1)) = uint8_t(arm);
        }
    }
    return pic;
}

Picture latticeTexture() { // lleimg02
    Picture pic(N, N);
    pic.palette = lletresPalette();
    constexpr float kCell = 64.0f;
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const float dx = ringDistance(fx, kCell), dy = ringDistance(fy, kCell);
            // Diagonal threads through the cells' centres, thinner and dimmer.
            const float d1 = ringDistance(fx - fy + kCell * 0.5f, kCell) * 0.7071f;
            const float d2 = ringDistance(fx + fy + kCell * 0.5f, kCell) * 0.7071f;
            auto thread = [](float d, float width) {
                return std::exp(-(d * d) / (width * width)) + 0.3f * std::exp(-d / 7.0f);
            };
            float v = std::max(thread(dx, 2.0f), thread(dy, 2.0f));
            v = std::max(v, 0.6f * std::max(thread(d1, 1.3f), thread(d2, 1.3f)));
            const float knot = std::hypot(dx, dy);
            v += 0.9f * std::exp(-(knot * knot) / 30.0f);
            // The light runs unevenly along the threads.
            v *= 0.7f + 0.45f * valueNoise(fx / 16.0f, fy / 16.0f, kSeed + 4, 16);
            pic.at(x, y) = v < 0.12f ? 0 : pathIndex(0.25f + (v - 0.12f) * 0.8f);
        }
    return pic;
}

} // namespace

Palette768 lletresPalette() {
    Palette768 p{};
    setRamp(p, 0, kSkyCount, {{0, 0, 0}, {2, 4, 16}, {6, 10, 30}, {20, 10, 40}, {32, 11, 42}});
    setRamp(p, kRopeFirst, kRopeCount, {{0, 18, 24}, {0, 32, 40}, {10, 50, 58}, {44, 63, 60}});
    setRamp(p, kLightFirst, kLightCount,
            {{40, 12, 42}, {54, 18, 36}, {62, 34, 18}, {63, 50, 24}, {63, 62, 46}});
    setRamp(p, kGreyFirst, kWhite - kGreyFirst + 1, {{8, 8, 9}, {63, 63, 63}});
    return p;
}

Picture lletresPicture(const std::string& name) {
    if (name == "lleimg01.gif") return skyTexture();
    if (name == "lleimg02.gif") return latticeTexture();
    return Picture();
}

std::vector<uint8_t> lletresBlendTable() {
    const Palette768 palette = lletresPalette();
    std::vector<uint8_t> table(kTableFileBytes);
    buildOverlayTable(palette.data(), table.data(), 0);
    return table;
}

bool forgeLletres(const std::string& dir, std::string& error) {
    for (const char* name : {"lleimg01.gif", "lleimg02.gif"})
        if (!savePicture(dir, name, lletresPicture(name), error)) return false;
    return savePalette(dir, "pal01.lle", lletresPalette(), error) &&
           saveTable(dir, "trans01.lle", lletresBlendTable(), error);
}

} // namespace forge
