// Writes previews of the effects' forged pictures when VELMORA_PREVIEW_DIR is set.
#include "forge/pictures/pictures.h"
#include "forge/scenes/foc.h"
#include "forge/scenes/group.h"
#include "forge/scenes/grupname.h"
#include "forge/scenes/lletres.h"

#include <gtest/gtest.h>

#include "assets/palette.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace forge;

TEST(EffectsPictures, FocPicture) {
    const Picture p = focPicture();
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 200);
    for (uint8_t v : p.pixels)
        ASSERT_GT(v, 80); // flame colours are left to the fire
    if (const char* dir = std::getenv("VELMORA_PREVIEW_DIR"))
        previewPng(std::string(dir) + "/Foc1.png", p);
}

TEST(EffectsPictures, GrupNamePictures) {
    const struct {
        const char* name;
        int size; // square, except gn07
    } expected[] = {{"gn01.gif", 256}, {"gn02.gif", 256}, {"gn03.gif", 256},   {"gn04.gif", 256},
                    {"gn05.gif", 256}, {"gn06.gif", 512}, {"fonslle.gif", 256}};
    for (const auto& e : expected) {
        const Picture p = grupNamePicture(e.name);
        EXPECT_EQ(p.width, e.size) << e.name;
        EXPECT_EQ(p.height, e.size) << e.name;
        EXPECT_EQ(p.palette, grupNamePalette()) << e.name;
    }
    const Picture thresholds = grupNamePicture("gn07.gif");
    EXPECT_EQ(thresholds.width, 320);
    EXPECT_EQ(thresholds.height, 200);
    // The dissolve reaches 125 at most before the scene ends: every threshold must be below.
    EXPECT_LT(*std::max_element(thresholds.pixels.begin(), thresholds.pixels.end()), 120);
    const Picture background = grupNamePicture("fonslle.gif");
    EXPECT_EQ(std::count(background.pixels.begin(), background.pixels.end(), 0), 0);
    if (const char* dir = std::getenv("VELMORA_PREVIEW_DIR"))
        for (const char* name : GrupNamePictureNames)
            previewPng(std::string(dir) + "/" + name + ".png", grupNamePicture(name));
}

// Every bright title pixel becomes a particle: all of them fit under the scene's 18000, so the
// right of the title is not cut. The background stays in the palette's lower part, which the
// glow climbs from.
TEST(EffectsPictures, GroupPictures) {
    const Picture title = groupTitle(), background = groupBackground();
    for (const Picture* p : {&title, &background}) {
        EXPECT_EQ(p->width, 320);
        EXPECT_EQ(p->height, 200);
        EXPECT_EQ(p->palette, groupPalette());
    }
    const auto bright =
        std::count_if(title.pixels.begin(), title.pixels.end(), [](uint8_t v) { return v > 64; });
    EXPECT_GT(bright, 10000);
    EXPECT_LT(bright, 18000);
    for (uint8_t v : background.pixels)
        ASSERT_TRUE(v >= 1 && v <= 63) << int(v);
    if (const char* dir = std::getenv("VELMORA_PREVIEW_DIR")) {
        previewPng(std::string(dir) + "/pres1.png", title);
        previewPng(std::string(dir) + "/Fons.png", background);
    }
}

namespace {

// Mean colour distance between pixel (x, y) and its neighbour (x + dx, y + dy), over a line.
float meanStep(const Picture& p, int x0, int y0, int dx, int dy, bool alongRows) {
    float sum = 0;
    for (int k = 0; k < 256; ++k) {
        const int x = alongRows ? k : x0, y = alongRows ? y0 : k;
        const uint8_t* a = &p.palette[size_t(3 * p.at(x, y))];
        const uint8_t* b = &p.palette[size_t(3 * p.at((x + dx) & 255, (y + dy) & 255))];
        for (int c = 0; c < 3; ++c)
            sum += std::fabs(float(a[c]) - float(b[c]));
    }
    return sum / 256.0f;
}

} // namespace

// The sphere textures wrap without a seam: across the edges the colours change no more than
// between two neighbouring lines inside. The palette's bands climb in brightness (the rope's
// colour is its depth), the textures leave the rope's band to the rope, and the table's black
// row leaves the sky as it is.
TEST(EffectsPictures, LletresTexturesPaletteAndTable) {
    const Palette768 palette = lletresPalette();
    for (const char* name : {"lleimg01.gif", "lleimg02.gif"}) {
        const Picture p = lletresPicture(name);
        ASSERT_EQ(p.width, 256);
        ASSERT_EQ(p.height, 256);
        EXPECT_EQ(p.palette, palette);
        float inside = 0;
        for (int k : {64, 100, 127, 128, 190})
            inside =
                std::max({inside, meanStep(p, k, 0, 1, 0, false), meanStep(p, 0, k, 0, 1, true)});
        EXPECT_LE(meanStep(p, 255, 0, 1, 0, false), inside) << name;
        EXPECT_LE(meanStep(p, 0, 255, 0, 1, true), inside) << name;
        if (const char* dir = std::getenv("VELMORA_PREVIEW_DIR"))
            previewPng(std::string(dir) + "/" + name + ".png", p);
    }
    auto brightness = [&](int i) {
        return 0.3f * palette[size_t(3 * i)] + 0.59f * palette[size_t(3 * i + 1)] +
               0.11f * palette[size_t(3 * i + 2)];
    };
    for (int i = 1; i < 240; ++i) // the background's path, the rope's band, the light band
        if (i != 64 && i != 192) {
            ASSERT_GE(brightness(i), brightness(i - 1)) << i;
        }
    EXPECT_GE(brightness(192), brightness(63));
    for (const char* name : {"lleimg01.gif", "lleimg02.gif"}) // the rope's band is its own
        for (uint8_t v : lletresPicture(name).pixels)
            ASSERT_TRUE(v < 64 || v >= 192) << name << " " << int(v);
    EXPECT_EQ(nearestColour(0, 0, 0, palette.data(), 256, 256), 0);
    EXPECT_EQ(nearestColour(63, 63, 63, palette.data(), 256, 256), 255);
    const std::vector<uint8_t> table = lletresBlendTable();
    ASSERT_EQ(table.size(), 65536u);
    for (int j = 0; j < 256; ++j) // the same colour (a ramp may repeat an entry)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(palette[size_t(3 * table[size_t(j)] + c)], palette[size_t(3 * j + c)]) << j;
}
