#include "assets/data_source.h"
#include "assets/font.h"
#include "assets/palette.h"
#include "assets/palette_tables.h"
#include "core/random.h"
#include "effects/grupname/frame_ops.h"
#include "effects/grupname/grupname.h"
#include "forge/scenes/grupname.h"
#include "memory_pictures.h"
#include "support/random_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>
#include <vector>

using namespace forge;

namespace fs = std::filesystem;

namespace {

constexpr int W = kFrameWidth;

} // namespace

// Row r of the box reads row 4r: from r = 35 on that is a row the box itself already wrote.
TEST(GrupNameFrame, ThumbnailReadsRowsItHasAlreadyWritten) {
    std::vector<uint8_t> frame(64000);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < W; ++x)
            frame[y * W + x] = uint8_t(y);
    drawThumbnail(frame.data(), 220, 140, 1, 2);
    const struct {
        int x, y;
        uint8_t value;
    } expected[] = {
        {220 + 10, 140 + 5, 20},   // row 20, untouched source
        {220 + 10, 140 + 35, 140}, // column 40 of row 140 is left of the box
        {220 + 60, 140 + 35, 0},   // column 240 of row 140: box row 0, copied from row 0
        {220 + 60, 140 + 36, 16},  // column 240 of row 144: box row 4, copied from row 16
        {219, 138, 2},             // outer line, cyan
        {218, 150, 1},             // outer left column, green
        {301, 191, 1},             // outer right column, green, last row
        {219, 139, 2},             // inner line and column, cyan
        {300, 190, 2},
        {217, 150, 150}, // outside the frame
    };
    for (const auto& e : expected)
        EXPECT_EQ(frame[e.y * W + e.x], e.value) << e.x << "," << e.y;
}

// screen[k] := mix[256 x b[k + 1] + b[k]]: the right neighbour of a row's last pixel is the next
// row's first, and of the very last pixel 0. In place gives the same bytes.
TEST(GrupNameFrame, BlendWithTheRightNeighbour) {
    std::vector<uint8_t> mix(65536);
    for (int i = 0; i < 65536; ++i)
        mix[i] = uint8_t((i >> 8) * 3 + (i & 255));
    std::vector<uint8_t> b(64000);
    for (int k = 0; k < 64000; ++k)
        b[k] = uint8_t(k * 7 + k / 320);
    std::vector<uint8_t> out(64000);
    blendRightNeighbour(b.data(), out.data(), mix.data());
    EXPECT_EQ(out[0], uint8_t(3 * b[1] + b[0]));
    EXPECT_EQ(out[319], uint8_t(3 * b[320] + b[319]));
    EXPECT_EQ(out[63999], b[63999]);
    std::vector<uint8_t> inPlace = b;
    blendRightNeighbour(inPlace.data(), inPlace.data(), mix.data());
    EXPECT_EQ(inPlace, out);
}

namespace {

enum : uint8_t { Black = 0, Green = 1, Cyan = 2, White = 3, BlackIndex = 4 };

// GrupName on pictures made in memory, with a font of solid blocks: gn01 has colour 10 in the
// square 100..199 and is transparent elsewhere, gn02..gn05 are solid 20..23, gn06 is solid 40,
// fonslle solid 30, gn07 is a threshold of its column (255 from column 255 on). The mix table
// returns the pixel itself, so the screen shows the frame unblended.
struct GrupNameFixture : ::testing::Test {
    RandomStateGuard random;
    GrupName scene;
    std::vector<uint8_t> screen = std::vector<uint8_t>(64000, 0xEE);
    uint8_t* savedScreen = nullptr;

    void SetUp() override {
        savedScreen = ScreenBuffer8;
        ScreenBuffer8 = screen.data();
        scene.bitmaps[0] = newBitMap(256, 256, 0);
        for (int v = 100; v < 200; ++v)
            for (int u = 100; u < 200; ++u)
                scene.bitmaps[0]->pixels[v * 256 + u] = 10;
        for (int k = 1; k < 5; ++k)
            scene.bitmaps[k] = newBitMap(256, 256, uint8_t(19 + k));
        scene.bitmaps[5] = newBitMap(512, 512, 40);
        scene.bitmaps[6] = newBitMap(256, 256, 30);
        scene.bitmaps[7] = newBitMap(320, 200, 0);
        for (int i = 0; i < 64000; ++i)
            scene.bitmaps[7]->pixels[i] = uint8_t(i % W < 255 ? i % W : 255);
        scene.palette = newBlock(768, 0);
        for (int k = 0; k < 256; ++k)
            for (int c = 0; c < 3; ++c)
                scene.palette[3 * k + c] = uint8_t(k / 4);
        const uint8_t named[4][3] = {{0, 0, 0}, {0, 63, 0}, {0, 63, 63}, {63, 63, 63}};
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 3; ++c)
                scene.palette[3 * k + c] = named[k][c];
        scene.buffers[0] = newBlock(64000, 0);
        scene.buffers[5] = newBlock(65536, 0);
        for (int i = 0; i < 65536; ++i)
            scene.buffers[5][i] = uint8_t(i & 255);
        scene.blackIndex = BlackIndex;
        // Every glyph a solid 8x8 block: covered pixels become mix(pixel, white) = white.
        scene.font = new BitmapFont;
        scene.font->glyphWidth = 8;
        scene.font->glyphHeight = 8;
        scene.font->glyphs = newBlock(kGlyphCount * 64, 1);
        buildRowOffsets(320, 200);
        scene.bindLayers();
        scene.start();
    }
    void TearDown() override {
        destroy(scene);
        ScreenBuffer8 = savedScreen;
    }
    // Draws one frame at t; returns the number of random draws it made.
    int frameAt(float t) {
        seedRandom(777);
        ShowClock = t;
        scene.drawFrame();
        int draws = 0;
        for (uint32_t s = 777; s != RandomState && draws < 100; ++draws)
            s = s * 214013u + 2531011u;
        return draws;
    }
    uint8_t pixel(int x, int y) const { return screen[y * W + x]; }
};

} // namespace

TEST_F(GrupNameFixture, StartsBlackWithTheFirstPictureOverTheBackground) {
    EXPECT_EQ(scene.green, Green);
    EXPECT_EQ(scene.cyan, Cyan);
    EXPECT_EQ(scene.white, White);
    EXPECT_EQ(frameAt(0.0f), 6 * 4); // six rows of four digits
    for (uint32_t e : DisplayPalette)
        ASSERT_EQ(e, 0u);           // fade level 0
    EXPECT_EQ(pixel(160, 100), 10); // L0 at its centre
    EXPECT_EQ(pixel(200, 100), 30); // L0 transparent: the background
    frameAt(50.0f);                 // level 170: 63 x 170 / 256 = 41.8
    EXPECT_EQ(getPaletteEntry(White).red, 41);
    EXPECT_EQ(scene.stage, 0);
}

// At t = 100 the stage changes: the screen flashes white and fades back over five frames, the
// new picture L1 is drawn under L0 and the thumbnail appears at (220, 140).
TEST_F(GrupNameFixture, StageChangeFlashesAndDrawsTheNewPictureUnderThePrevious) {
    frameAt(0.0f);
    EXPECT_EQ(frameAt(100.0f), 6 * 4);
    EXPECT_EQ(scene.stage, 1);
    for (uint32_t e : DisplayPalette)
        ASSERT_EQ(e, 0xFCFCFCu);    // flash level 0
    EXPECT_EQ(pixel(160, 100), 10); // L0 over L1
    EXPECT_EQ(pixel(200, 100), 20); // L1 where L0 is transparent
    EXPECT_EQ(pixel(219, 138), Cyan);
    EXPECT_EQ(pixel(218, 150), Green);
    // Black (entry 0) seen at levels 51, 102, 153, 204, then the palette itself.
    const uint8_t reds[] = {50, 37, 25, 12, 0};
    for (int k = 0; k < 5; ++k) {
        frameAt(101.0f + float(k));
        EXPECT_EQ(getPaletteEntry(Black).red, reds[k]) << k;
    }
}

// Stage 10 draws 6 - (t - 1100) x 0.02 rows of numbers and no longer flashes; stage 11 draws
// none and dissolves to blackIndex where gn07 is below t - 1400 (at most 126); from 1527 the
// scene is finished and draws nothing.
TEST_F(GrupNameFixture, LateStagesNumbersAndDissolve) {
    const std::vector<uint8_t> white(768, 63);
    setPalette(white.data());
    EXPECT_EQ(frameAt(1350.0f), 1 * 4);
    EXPECT_EQ(scene.lateFlag, 1);
    EXPECT_EQ(DisplayPalette[Black], 0xFCFCFCu); // no flash for the stage change
    EXPECT_EQ(pixel(160, 100), 40);              // L8 over everything

    EXPECT_EQ(frameAt(1400.0f), 0);
    EXPECT_EQ(pixel(0, 50), 40); // level 0: nothing dissolved

    EXPECT_EQ(frameAt(1526.9f), 0);
    EXPECT_EQ(pixel(125, 50), BlackIndex); // threshold 125 < 126
    EXPECT_EQ(pixel(126, 50), 40);         // threshold 126 keeps the image
    EXPECT_EQ(pixel(300, 50), 40);
    EXPECT_EQ(scene.finished.load(), 0);

    screen.assign(64000, 0xEE);
    EXPECT_EQ(frameAt(1527.0f), 0);
    EXPECT_EQ(scene.finished.load(), 1);
    EXPECT_EQ(pixel(160, 100), 0xEE);
}

// The fixture's mix table gives each pixel back unchanged; here two entries differ, so that the
// last stage's blend of every pixel with its right neighbour shows: L8 is colour 40 everywhere,
// mix(40, 40) = 41, and the last pixel, whose right neighbour counts as 0, gets mix(40, 0) = 42.
TEST_F(GrupNameFixture, LastStageBlendsEveryPixelWithItsRightNeighbour) {
    scene.buffers[5][(40 << 8) | 40] = 41;
    scene.buffers[5][(0 << 8) | 40] = 42;
    frameAt(1400.0f); // level 0: the dissolve keeps every pixel
    EXPECT_EQ(pixel(0, 0), 41);
    EXPECT_EQ(pixel(160, 100), 41);
    EXPECT_EQ(pixel(318, 199), 41);
    EXPECT_EQ(pixel(319, 199), 42);
}

// Tweens are start + rate x (t - t0) from each layer's own t0. In stage 10 the last layer turns
// back with new angle and scale tweens, its centre held where stage 9 left it.
TEST_F(GrupNameFixture, LayerTweensAndTheLastLayersTurnBack) {
    const struct {
        float t;
        int layer;
        float angle, scale, centreU, centreV;
    } cases[] = {
        {150.0f, 1, 25.0f, 3.75f, 135.25f, 100.75f},   // L1 from t0 100
        {150.0f, 0, 45.0f, 1.25f, 143.625f, 111.375f}, // L0 from t0 0
        {1000.0f, 8, 26.666660f, 2.833340f, 217.5f, 186.5f},
        {1250.0f, 8, 10.0f, 0.55f, 217.5f, 186.5f}, // centre kept from t = 1000
    };
    for (const auto& c : cases) {
        frameAt(c.t);
        const Rotozoom& r = scene.layers[c.layer];
        EXPECT_FLOAT_EQ(r.angle, c.angle) << c.t << " L" << c.layer;
        EXPECT_FLOAT_EQ(r.scale, c.scale) << c.t << " L" << c.layer;
        EXPECT_FLOAT_EQ(r.centreU, c.centreU) << c.t << " L" << c.layer;
        EXPECT_FLOAT_EQ(r.centreV, c.centreV) << c.t << " L" << c.layer;
    }
    // The background turns 640 degrees over 1400 units; its centre circles 20 about 128.5.
    EXPECT_FLOAT_EQ(scene.background.angle, 571.42863f);
    EXPECT_FLOAT_EQ(scene.phi, 4.0f);
}

TEST(GrupNameStages, StageBoundaries) {
    const struct {
        float t;
        int stage;
    } cases[] = {{0, 0},     {99.99f, 0},   {100, 1},   {899.9f, 8},    {900, 9},  {1099.9f, 9},
                 {1100, 10}, {1399.9f, 10}, {1400, 11}, {1526.99f, 11}, {1527, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(grupNameStage(c.t), c.stage) << c.t;
}

// In development mode precalc writes "trans01.gn": the 50% mix table of gn01's palette.
TEST(GrupNamePrecalc, WritesTheMixTableOfGn01sPalette) {
    const fs::path dir =
        fs::temp_directory_path() / ("velmora-precalc-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const Picture gn01 = grupNamePicture("gn01.gif");
    ASSERT_TRUE(writeGif((dir / "gn01.gif").string(), gn01));
    dataSource.open("", dir.c_str(), 0);
    GrupName scene;
    scene.precalc();
    dataSource.close();

    uint8_t* table = readTable((dir / "trans01.gn").c_str(), 0);
    std::vector<uint8_t> expected(65536);
    buildMixTablePlain(0.5f, gn01.palette.data(), expected.data());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), table));
    // The mix of a colour with itself is that colour where the palette holds it once.
    EXPECT_EQ(table[50 * 256 + 50], 50);
    EXPECT_EQ(table[0], 0);
    freeBlock(table);
    fs::remove_all(dir);
}
