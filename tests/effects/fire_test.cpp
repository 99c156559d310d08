#include "assets/palette.h"
#include "core/random.h"
#include "effects/foc/fire.h"
#include "effects/foc/foc.h"
#include "memory_pictures.h"
#include "platform/ticks.h"
#include "support/random_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int W = kFireWidth;
constexpr int at(int row, int column) {
    return row * W + column;
}

// The four fields of a fire on their own allocations of exactly 320x202 bytes, so that a read
// outside them would be seen by the sanitizer build.
struct Fields {
    std::vector<uint8_t> heat, previous, flame, view, picture;
    FireField field;
    Fields()
        : heat(kFireFieldSize, 0), previous(kFireFieldSize, 0), flame(kFireFieldSize, 0),
          view(kFireFieldSize, 0), picture(kFireShown) {
        for (int i = 0; i < kFireShown; ++i)
            picture[i] = uint8_t(100 + i % 50);
        field = {heat.data(), previous.data(), flame.data(), view.data(), picture.data()};
    }
};

// The fire draws from the show's generator; the tests seed it.
class Fire : public ::testing::Test {
    RandomStateGuard random;
};

} // namespace

// The kernel: twice the pixel itself, the three pixels of the row above, the pixel below and
// its left neighbour, and the pixel two rows below, divided by 4 and added to the heat of two
// steps ago.
TEST_F(Fire, HeatSpreadsFromThePreviousStepAndSaturates) {
    Fields f;
    const int i0 = at(100, 100);
    f.previous[i0] = 100;
    f.heat[i0] = 250;
    f.previous[at(0, 7)] = 200; // row 0 is cleared before anything reads it
    fireSpread(f.field);
    const struct {
        int index, heat;
    } expected[] = {{i0, 255},      {i0 + 319, 25}, {i0 + 320, 25}, {i0 + 321, 25},
                    {i0 - 319, 25}, {i0 - 320, 25}, {i0 - 640, 25}, {i0 - 321, 0},
                    {i0 + 640, 0},  {i0 + 1, 0},    {at(1, 7), 0}};
    for (const auto& e : expected)
        EXPECT_EQ(f.heat[e.index], e.heat) << e.index - i0;
    EXPECT_EQ(f.previous[at(0, 7)], 0);
}

TEST_F(Fire, IgnitionDrawsRowThenColumn) {
    Fields f;
    seedRandom(1234);
    int expected[2];
    for (int& e : expected) {
        const int row = showRandom() % 200;
        e = at(row, showRandom() % 320);
    }
    seedRandom(1234);
    fireIgnite(f.field);
    for (int e : expected)
        EXPECT_EQ(f.heat[e], 255);
    EXPECT_EQ(std::count(f.heat.begin(), f.heat.end(), 255), expected[0] == expected[1] ? 1 : 2);
}

TEST_F(Fire, ClassificationByHeat) {
    Fields f;
    std::fill(f.view.begin(), f.view.end(), 7);
    const struct {
        int heat;
        int view;  // -1: the picture's pixel
        int flame; // at the pixel and its right neighbour
    } cases[] = {{0, -1, 0}, {170, -1, 0}, {171, 7, 80}, {254, 7, 80}, {255, 0, 0}};
    for (int k = 0; k < 5; ++k)
        f.heat[at(50, 10 + 4 * k)] = uint8_t(cases[k].heat);
    fireClassify(f.field);
    for (int k = 0; k < 5; ++k) {
        const int i = at(50, 10 + 4 * k);
        EXPECT_EQ(f.view[i], cases[k].view < 0 ? f.picture[i] : cases[k].view) << cases[k].heat;
        EXPECT_EQ(f.flame[i], cases[k].flame) << cases[k].heat;
        EXPECT_EQ(f.flame[i + 1], cases[k].flame) << cases[k].heat;
    }
    EXPECT_EQ(f.view[at(0, 10)], 7); // row 0 is never classified
}

// One seeded pair of 80s at row 100, columns 50 and 51. The pass runs in place in increasing
// order, so rows 99 and 100 see flames already written to their left and above: an
// out-of-place pass would give 8 at (99, 50), not 9, and 18 at (98, 50), not 19.
TEST_F(Fire, FlamesRiseInPlaceInIncreasingOrder) {
    Fields f;
    f.flame[at(100, 50)] = 80;
    f.flame[at(100, 51)] = 80;
    fireRise(f.field);
    const struct {
        int row;
        uint8_t columns49to52[4];
    } expected[] = {{97, {0, 0, 0, 0}},
                    {98, {8, 19, 20, 10}},
                    {99, {8, 9, 9, 9}},
                    {100, {8, 19, 10, 0}},
                    {101, {0, 0, 0, 0}}};
    for (const auto& e : expected)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(f.flame[at(e.row, 49 + c)], e.columns49to52[c]) << e.row << "," << 49 + c;
}

// The spread's first pixel reads index -1 and the rise's first and last read -1 and 64640. Cold
// fields framed by bytes of 255 must stay cold: those reads count as 0, not as the bytes
// around the field.
TEST_F(Fire, ReadsOutsideTheFieldsCountAsZero) {
    std::vector<uint8_t> heat(kFireFieldSize + 2, 255), previous = heat, flame = heat;
    for (auto* b : {&heat, &previous, &flame})
        std::fill(b->begin() + 1, b->end() - 1, 0);
    FireField f{heat.data() + 1, previous.data() + 1, flame.data() + 1, nullptr, nullptr};
    fireSpread(f);
    fireRise(f);
    for (const auto* b : {&heat, &flame}) {
        EXPECT_EQ(std::count(b->begin() + 1, b->end() - 1, 0), kFireFieldSize);
        EXPECT_EQ(b->front(), 255);
        EXPECT_EQ(b->back(), 255);
    }
}

// A whole step on a small burning patch: flames never exceed 78 after the rise, the view's
// row 0 stays 0, burnt pixels show colour 0 and the heat fields change roles.
TEST_F(Fire, StepComposesFlamesOverTheViewAndExchangesHeat) {
    Fields f;
    for (int r = 120; r < 130; ++r)
        for (int c = 150; c < 170; ++c)
            f.heat[at(r, c)] = (c < 160) ? 255 : 200;
    std::vector<uint8_t> screen(kFireShown, 9);
    seedRandom(5);
    uint8_t* heatBefore = f.field.heat;
    fireStep(f.field, screen.data());
    EXPECT_EQ(f.field.previousHeat, heatBefore);
    const uint8_t hottest = *std::max_element(f.flame.begin(), f.flame.begin() + kFireShown);
    EXPECT_LE(hottest, 78);
    EXPECT_GE(hottest, 70);
    for (int c = 0; c < W; ++c)
        ASSERT_EQ(screen[c], 0);
    EXPECT_EQ(screen[at(125, 152)], 0);                     // burnt, no flame reaches it
    EXPECT_EQ(screen[at(60, 5)], f.picture[at(60, 5)]);     // cold: the picture
    EXPECT_EQ(screen[at(118, 165)], f.flame[at(118, 165)]); // above the rim: flame
    EXPECT_GT(screen[at(118, 165)], 0);
    EXPECT_TRUE(std::equal(screen.begin(), screen.end(), f.view.begin()));
}

namespace {

// A Foc scene started on a picture held in memory, with the fire phase reached.
struct FocFixture : ::testing::Test {
    RandomStateGuard random;
    Foc scene;
    std::vector<uint8_t> screen = std::vector<uint8_t>(64000, 0);
    uint8_t* savedScreen = nullptr;

    void SetUp() override {
        useVirtualTime(true);
        savedScreen = ScreenBuffer8;
        ScreenBuffer8 = screen.data();
        scene.width = 320;
        scene.height = 200;
        scene.pixelCount = 320 * 200;
        BitMap* picture = newBitMap(320, 200, 33);
        for (int k = 0; k < 768; ++k)
            picture->palette[k] = uint8_t(k % 64);
        scene.bitmaps[0] = picture;
        scene.palette = newBlock(768, 0);
        std::memcpy(scene.palette, picture->palette, 768);
        scene.buffers[0] = newBlock(64000, 0xEE); // the framework's frame, which Foc leaves alone
        scene.start();
    }
    void TearDown() override {
        destroy(scene);
        ScreenBuffer8 = savedScreen;
        useVirtualTime(false);
    }
    void frameAt(float t, uint32_t advanceMs) {
        advanceVirtualTime(advanceMs);
        ShowClock = t;
        scene.drawFrame();
    }
};

} // namespace

TEST_F(FocFixture, FadesInFromWhiteThenSetsItsPaletteOnce) {
    frameAt(0.0f, 0);
    EXPECT_EQ(screen[1234], 33);
    for (uint32_t e : DisplayPalette)
        ASSERT_EQ(e, 0xFCFCFCu);
    frameAt(25.0f, 14);
    // Level 127.5: component 0 becomes 63 + 127.5/256 x (0 - 63) = 31.62 -> 31.
    EXPECT_EQ(getPaletteEntry(0).red, 31);
    frameAt(60.0f, 14);
    EXPECT_EQ(scene.phase(), 2);
    EXPECT_EQ(getPaletteEntry(1).red, 3); // palette byte 3
    setPaletteEntry(1, 0, 0, 0);
    frameAt(100.0f, 14); // the hold sets the palette only once
    EXPECT_EQ(getPaletteEntry(1).red, 0);
}

// Fire steps come at most every 36 ms of the tick source, whatever the clock does; each step
// draws four random numbers, so the generator counts them.
TEST_F(FocFixture, FireStepsAtMostEvery36Milliseconds) {
    seedRandom(99);
    const struct {
        uint32_t advanceMs;
        bool steps;
    } frames[] = {{0, false},  {20, false}, {15, false}, {1, true},
                  {35, false}, {1, true},   {200, true}, {10, false}};
    uint32_t expectedState = RandomState;
    float t = 201.0f;
    for (const auto& f : frames) {
        frameAt(t, f.advanceMs);
        t += 3.0f;
        if (f.steps)
            for (int k = 0; k < 4; ++k)
                expectedState = expectedState * 214013u + 2531011u;
        ASSERT_EQ(RandomState, expectedState) << f.advanceMs;
    }
}
