// Writes previews of the effects' forged pictures when VELMORA_PREVIEW_DIR is set.
#include "forge/pictures/pictures.h"
#include "forge/scenes/foc.h"
#include "forge/scenes/group.h"
#include "forge/scenes/grupname.h"

#include <gtest/gtest.h>

#include <algorithm>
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
