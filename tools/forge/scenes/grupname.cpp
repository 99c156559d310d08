/*
 * Paints the eight GrupName pictures and writes them. Six cards are built as four coverage layers
 * in a Card, drawn with shapes and caption(). compose() then flattens each card into
 * grupNamePalette, using the bands its CardLook picks. nebula() shades noise straight into the
 * Night band, and thresholds() carries its own grey ramp. grupNamePicture() maps a file name to
 * its painter, and forgeGrupName() saves the pictures in the order of GrupNamePictureNames.
 */
#include "forge/scenes/grupname.h"

#include "forge/common/canvas.h"
#include "forge/common/lettering.h"
#include "forge/common/noise.h"
#include "forge/common/random.h"
#include "forge/common/shapes.h"
#include "forge/pictures/pictures.h"

#include <algorithm>
#include <cmath>

namespace forge {

const char* const GrupNamePictureNames[8] = {"gn01.gif", "gn02.gif", "gn03.gif",    "gn04.gif",
                                             "gn05.gif", "gn06.gif", "fonslle.gif", "gn07.gif"};

namespace {

struct Band {
    int first, count;
};
// Index 0 is black. The bands fill 1..239 back to back: Night has 47 entries from 1, the rest 48
// each. Entries 240..255 are left for the three single colours and the 13-step green ramp that
// grupNamePalette sets.
constexpr Band Night = {1, 47}, Gold = {48, 48}, Cyan = {96, 48}, Rose = {144, 48},
               Grey = {192, 48};
constexpr uint32_t kSeed = 0x6A01;
constexpr float kPi = 3.14159265f;

// Picks an index inside the band from t, passing x and y on to ditheredIndex.
uint8_t shade(Band band, float t, int x, int y) {
    return ditheredIndex(t, band.first, band.count, x, y);
}

// The layers of a card, each a coverage 0..1; composed back to front.
struct Card {
    int size;
    Canvas panel, border, halo, ink;
    explicit Card(int n) : size(n), panel(n, n), border(n, n), halo(n, n), ink(n, n) {}
};

struct CardLook {
    Band panel, border, letters;
    float panelLow, panelHigh; // panel shade range, dark at the rim, bright at the centre
};

// Letters shade from dark at their top to bright at their bottom row of each caption block;
// the halo is a dark outline that keeps them readable over any layer.
Picture compose(const Card& c, const CardLook& look) {
    Picture pic(c.size, c.size);
    pic.palette = grupNamePalette();
    const float half = float(c.size) * 0.5f;
    for (int y = 0; y < c.size; ++y)
        for (int x = 0; x < c.size; ++x) {
            // Later layers overwrite earlier ones, so ink beats halo, halo beats border and border
            // beats panel. A pixel that no layer covers stays 0, which is black.
            uint8_t p = 0;
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            if (c.panel.at(x, y) > 0.5f) {
                // d is 0 at the centre and 1 at half the card's width, where t reaches panelLow;
                // box corners go to about 1.41 and shade past it. For the emblem (0.15, 0.55), d =
                // 0.5 gives t = 0.35, plus grain of at most ±0.04.
                const float d = std::hypot(fx - half, fy - half) / half;
                const float grain = valueNoise(fx / 6.0f, fy / 6.0f, kSeed + 1);
                const float t = look.panelHigh + (look.panelLow - look.panelHigh) * d;
                p = shade(look.panel, t + 0.08f * (grain - 0.5f), x, y);
            }
            // Only coverage above 0.5 counts, so borders take t from 0.4 to 0.8 of their band.
            if (c.border.at(x, y) > 0.5f) p = shade(look.border, c.border.at(x, y) * 0.8f, x, y);
            if (c.halo.at(x, y) > 0.35f) p = shade(look.letters, 0.08f, x, y);
            if (c.ink.at(x, y) > 0.35f) {
                const float sheen = 0.5f + 0.5f * std::sin(fy * 0.16f + fx * 0.03f);
                // sheen repeats about every 39 pixels down the card, so t runs from 0.45 to 1.0 in
                // the letters band.
                p = shade(look.letters, 0.45f + 0.55f * sheen * c.ink.at(x, y), x, y);
            }
            pic.at(x, y) = p;
        }
    return pic;
}

// A caption with its outline: the same strokes wider into the halo.
void caption(Card& c, const std::string& text, float top, float height, float thickness) {
    const float centre = float(c.size) * 0.5f;
    // The halo is the same text with strokes 4 wider; because ink is composed over it, the halo
    // shows only as a dark rim around the letters.
    drawCaption(c.halo, text, centre, top, height, thickness + 4.0f, 1.0f, 1.5f);
    drawCaption(c.ink, text, centre, top, height, thickness, 1.0f);
}

Picture emblem() { // gn01
    Card c(256);
    drawDisc(c.panel, 128, 128, 112, 1.0f);
    drawRing(c.border, 128, 128, 108, 9.0f, 1.0f);
    drawRing(c.border, 128, 128, 92, 2.5f, 0.7f);
    // Sixteen studs sit every 22.5 degrees on radius 100, between the rings at 108 and 92.
    for (int k = 0; k < 16; ++k) {
        const float a = float(k) * kPi / 8.0f;
        drawDisc(c.border, 128 + 100 * std::cos(a), 128 + 100 * std::sin(a), 3.0f, 1.0f);
    }
    caption(c, "VELMORA", 112, 30, 4.5f);
    return compose(c, {Night, Rose, Gold, 0.15f, 0.55f});
}

Picture teamPanel() { // gn02
    Card c(256);
    drawBox(c.panel, 14, 46, 242, 210, 1.0f);
    drawBox(c.border, 14, 46, 242, 52, 1.0f);
    drawBox(c.border, 14, 204, 242, 210, 1.0f);
    caption(c, "THE", 64, 24, 4.0f);
    caption(c, "VELMORA", 104, 32, 5.0f);
    caption(c, "TEAM", 158, 24, 4.0f);
    return compose(c, {Night, Rose, Cyan, 0.1f, 0.4f});
}

Picture presentsBar() { // gn03
    Card c(256);
    drawBox(c.panel, 0, 98, 256, 158, 1.0f);
    drawBox(c.border, 0, 92, 256, 95, 1.0f);
    drawBox(c.border, 0, 161, 256, 164, 1.0f);
    ForgeRandom rng(kSeed + 3);
    // Fourteen sparks go into the border layer. A coin flip puts each one above the bar (y 20..80)
    // or below it (176..236), and the fixed seed repeats the same sparks on every run.
    for (int k = 0; k < 14; ++k) {
        const float x = rng.range(10, 246),
                    y = rng.below(2) ? rng.range(20, 80) : rng.range(176, 236);
        drawDisc(c.border, x, y, rng.range(2.0f, 4.5f), 1.0f);
    }
    caption(c, "PRESENTS", 112, 30, 4.5f);
    return compose(c, {Night, Gold, Gold, 0.2f, 0.45f});
}

Picture scenesDisc() { // gn04
    Card c(256);
    drawDisc(c.panel, 128, 128, 118, 1.0f);
    drawRing(c.border, 128, 128, 116, 5.0f, 1.0f);
    drawRing(c.border, 128, 128, 104, 2.0f, 0.6f);
    caption(c, "TWELVE", 84, 34, 5.0f);
    caption(c, "SCENES", 136, 34, 5.0f);
    return compose(c, {Night, Cyan, Rose, 0.1f, 0.5f});
}

Picture songDiamond() { // gn05
    Card c(256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Uses Manhattan distance from the centre: the panel is a diamond with half-diagonal
            // 124, and the border is its outer 10 units.
            const float d = std::fabs(float(x) + 0.5f - 128) + std::fabs(float(y) + 0.5f - 128);
            c.panel.at(x, y) = d < 124 ? 1.0f : 0.0f;
            c.border.at(x, y) = (d > 114 && d < 124) ? 1.0f : 0.0f;
        }
    caption(c, "ONE", 84, 38, 5.5f);
    caption(c, "SONG", 134, 38, 5.5f);
    return compose(c, {Night, Gold, Cyan, 0.1f, 0.5f});
}

Picture closingTitle() { // gn06
    Card c(512);
    drawDisc(c.panel, 256, 256, 250, 1.0f);
    for (int k = 0; k < 36; ++k) {
        const float a = float(k) * kPi / 18.0f;
        // Thirty-six spokes run every 10 degrees from radius 150 to 236; their coverage of 0.6
        // passes compose's 0.5 test and shades at 0.48.
        drawLine(c.border, 256 + 150 * std::cos(a), 256 + 150 * std::sin(a),
                 256 + 236 * std::cos(a), 256 + 236 * std::sin(a), 4.0f, 0.6f);
    }
    drawRing(c.border, 256, 256, 244, 10.0f, 1.0f);
    drawRing(c.border, 256, 256, 140, 4.0f, 0.9f);
    drawRing(c.border, 256, 256, 128, 2.0f, 0.7f);
    caption(c, "VELMORA", 226, 58, 9.0f);
    return compose(c, {Night, Rose, Gold, 0.05f, 0.6f});
}

Picture nebula() { // fonslle
    Picture pic(256, 256);
    pic.palette = grupNamePalette();
    ForgeRandom rng(kSeed + 6);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Periods of whole lattice cells over 256 pixels: the texture wraps without a seam.
            const float fx = float(x), fy = float(y);
            const float cloud = fractalNoise(fx / 32.0f, fy / 32.0f, kSeed + 7, 5, 8);
            const float gas = fractalNoise(fx / 64.0f, fy / 64.0f, kSeed + 8, 3, 4);
            // Slow swells of light under the fine clouds.
            const float bright = std::pow(cloud, 1.4f) * 1.1f + 0.5f * (gas - 0.5f);
            const uint8_t p = shade(Night, bright, x, y);
            pic.at(x, y) = p;
        }
    // Ninety random pixels over the clouds become stars from the Grey band.
    for (int k = 0; k < 90; ++k) {
        const int x = int(rng.below(256)), y = int(rng.below(256));
        pic.at(x, y) = shade(Grey, rng.range(0.5f, 1.0f), x, y);
    }
    return pic;
}

Picture thresholds() { // gn07
    Picture pic(320, 200);
    // A plain black-to-white ramp over all 256 indices, not grupNamePalette.
    setRamp(pic.palette, 0, 256, {{0, 0, 0}, {63, 63, 63}});
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const float dx = (float(x) + 0.5f - 160.0f) / 160.0f;
            const float dy = (float(y) + 0.5f - 100.0f) / 100.0f;
            const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy) / 1.4142f);
            const float n = fractalNoise(float(x) / 24.0f, float(y) / 24.0f, kSeed + 9, 5);
            // Brighter towards the centre and roughened by noise, then scaled by 118 and clamped,
            // so only indices 0..119 appear. The centre with n = 0.5 gives v = 0.7, index 82; a
            // corner with n = 0.5 gives v = 0.1, index 11.
            const float v = (1.0f - d) * 0.6f + n * 0.7f - 0.25f;
            pic.at(x, y) = uint8_t(std::clamp(int(v * 118.0f), 0, 119));
        }
    return pic;
}

} // namespace

Palette768 grupNamePalette() {
    Palette768 p{};
    setColour(p, 0, {0, 0, 0});
    setRamp(p, Night.first, Night.count, {{2, 1, 8}, {10, 5, 24}, {26, 12, 42}, {46, 28, 58}});
    setRamp(p, Gold.first, Gold.count, {{10, 4, 0}, {38, 20, 4}, {58, 44, 12}, {63, 62, 44}});
    setRamp(p, Cyan.first, Cyan.count, {{0, 6, 10}, {0, 24, 32}, {10, 50, 56}, {48, 63, 63}});
    setRamp(p, Rose.first, Rose.count, {{10, 0, 8}, {40, 8, 30}, {62, 30, 48}, {63, 56, 60}});
    setRamp(p, Grey.first, Grey.count, {{4, 4, 5}, {63, 63, 63}});
    setColour(p, 240, {0, 63, 0});
    setColour(p, 241, {0, 63, 63});
    setColour(p, 242, {63, 63, 63});
    setRamp(p, 243, 13, {{0, 16, 0}, {20, 63, 20}});
    return p;
}

Picture grupNamePicture(const std::string& name) {
    if (name == "gn01.gif") return emblem();
    if (name == "gn02.gif") return teamPanel();
    if (name == "gn03.gif") return presentsBar();
    if (name == "gn04.gif") return scenesDisc();
    if (name == "gn05.gif") return songDiamond();
    if (name == "gn06.gif") return closingTitle();
    if (name == "fonslle.gif") return nebula();
    if (name == "gn07.gif") return thresholds();
    // Any other name gives a default-constructed Picture.
    return Picture();
}

bool forgeGrupName(const std::string& dir, std::string& error) {
    // Stops at the first failed save and leaves the files already written; error is left as
    // savePicture set it.
    for (const char* name : GrupNamePictureNames)
        if (!savePicture(dir, name, grupNamePicture(name), error)) return false;
    return true;
}

} // namespace forge
