#include "assets/bitmap.h"
#include "assets/font.h"
#include "assets/palette.h"
#include "core/scene.h"
#include "effects/group/group.h"
#include "effects/group/particles.h"
#include "memory_pictures.h"
#include "platform/ticks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr int W = kGroupWidth;
constexpr int at(int x, int y) {
    return y * W + x;
}

// A 320x200 field with guard bytes of 0xA5 on both sides, so that a write outside it shows.
struct GuardedField {
    static constexpr int kGuard = 4096;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kGroupPixels + 2 * kGuard, 0xA5);
    GuardedField() { std::fill(field(), field() + kGroupPixels, 0); }
    uint8_t* field() { return bytes.data() + kGuard; }
    bool guardsIntact() const {
        return std::all_of(bytes.begin(), bytes.begin() + kGuard,
                           [](uint8_t b) { return b == 0xA5; }) &&
               std::all_of(bytes.end() - kGuard, bytes.end(), [](uint8_t b) { return b == 0xA5; });
    }
};

} // namespace

// The angles use 3.1415, not pi, in single precision: cos(64) is not 0, sin(128) is not 0, and
// the ripple's peak at 56 truncates to -9 where pi would give -10.
TEST(GroupTables, ExactValues) {
    ParticleTables t;
    buildParticleTables(t);
    EXPECT_EQ(t.distance[at(160, 100)], 0.0f);
    EXPECT_EQ(t.distance[at(163, 104)], 5.0f);
    EXPECT_EQ(t.distance[at(0, 0)], 188.0f); // 188.68
    EXPECT_EQ(t.distance[at(319, 199)], 187.0f);
    EXPECT_EQ(t.sine[0], 0.0f);
    EXPECT_EQ(t.sine[64], 1.0f);
    EXPECT_EQ(t.cosine[128], -1.0f);
    EXPECT_FLOAT_EQ(t.cosine[64], 4.63287033e-05f);
    EXPECT_FLOAT_EQ(t.sine[128], 9.26574066e-05f);
    EXPECT_FLOAT_EQ(t.sine[32], 0.707090378f);
    const struct {
        int k, value;
    } ripple[] = {{0, 0}, {4, 7}, {8, 10}, {16, 0}, {24, -10}, {40, 10}, {56, -9}};
    for (const auto& r : ripple)
        EXPECT_EQ(t.ripple[r.k], r.value) << r.k;
}

TEST(GroupAttractors, StartAtTheCentreAndMoveWithWrappingIndices) {
    ParticleTables t;
    buildParticleTables(t);
    Attractors a;
    resetAttractors(a);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(a.x[k], 160.0f);
        EXPECT_EQ(a.y[k], 100.0f);
    }
    EXPECT_EQ(a.weight[0], 25.0f);
    EXPECT_EQ(a.weight[1], 45.0f);
    EXPECT_EQ(a.weight[2], -15.0f);
    a.i0 = 64;
    a.i1 = 37;  // 37 + 27 = 64: sine 1; 37 + 127 = 164
    a.i2 = 254; // 254 + 127 wraps to 125
    moveAttractors(t, a);
    EXPECT_EQ(a.x[0], 240.0f);     // 80 S[64] + 160
    EXPECT_EQ(a.weight[0], 60.0f); // 45 S[64] + 15
    EXPECT_EQ(a.x[2], 170.0f);     // 10 S[64] + 160
    EXPECT_EQ(a.y[2], 10.0f * t.cosine[125] + 100.0f);
    EXPECT_EQ(a.weight[2], 55.0f * t.cosine[164] + 15.0f);
    EXPECT_EQ(a.i0, 72);
    EXPECT_EQ(a.i1, 41);
    EXPECT_EQ(a.i2, 1);
}

// Pixels above 64 only, column by column; the reverse scan runs the columns from the right and
// each column from the bottom.
TEST(GroupParticles, ScanTargetsInBothDirections) {
    std::vector<uint8_t> text(kGroupPixels, 0);
    text[at(5, 9)] = 189;
    text[at(5, 2)] = 65;
    text[at(300, 0)] = 255;
    text[at(7, 7)] = 64; // not above 64
    const struct {
        bool forward;
        int order[3][2];
    } cases[] = {{true, {{5, 2}, {5, 9}, {300, 0}}}, {false, {{300, 0}, {5, 9}, {5, 2}}}};
    for (const auto& c : cases) {
        std::vector<Particle> p(5, Particle{50, 60, 0, 0, 3, 4});
        ASSERT_EQ(scanTargets(text.data(), c.forward, p.data(), kMaxParticles), 3);
        for (int n = 0; n < 3; ++n) {
            EXPECT_EQ(p[n].targetX, float(c.order[n][0])) << c.forward << n;
            EXPECT_EQ(p[n].targetY, float(c.order[n][1])) << c.forward << n;
            EXPECT_EQ(p[n].x, 50.0f); // flies from where it is
            EXPECT_EQ(p[n].vx, 1.0f);
            EXPECT_EQ(p[n].vy, 1.0f);
        }
        EXPECT_EQ(p[3].targetX, 0.0f);
    }
}

// A field brighter than 18000 pixels is cut at 18000: the forward scan stops in column 89, the
// reverse scan in column 230, and nothing is written past the particles.
TEST(GroupParticles, MoreBrightPixelsThan18000AreCut) {
    std::vector<uint8_t> bright(kGroupPixels, 200);
    std::vector<Particle> p(kMaxParticles + 1, Particle{-1, -1, -1, -1, -1, -1});
    EXPECT_EQ(seedParticles(bright.data(), p.data(), kMaxParticles), kMaxParticles);
    const Particle last = p[kMaxParticles - 1];
    EXPECT_EQ(last.x, 89.0f);
    EXPECT_EQ(last.y, 199.0f);
    EXPECT_EQ(last.targetX, 89.0f);
    EXPECT_EQ(last.vx, 1.0f);
    EXPECT_EQ(p[kMaxParticles].x, -1.0f);
    EXPECT_EQ(scanTargets(bright.data(), false, p.data(), kMaxParticles), kMaxParticles);
    EXPECT_EQ(p[kMaxParticles - 1].targetX, 230.0f);
    EXPECT_EQ(p[kMaxParticles - 1].targetY, 0.0f);
    EXPECT_EQ(p[kMaxParticles].targetX, -1.0f);
}

// Three attractors at (160, 100) pulling with 25 + 45 - 15 = 55. At (150, 100): a = (5.5, 0),
// 30.25 < 100, so the particle moves by its old velocity and keeps 0.9 of it plus a. At
// (155, 100) a = (11, 0) and 121 >= 25: it stays. On the attractors a is 0/0: it stays.
TEST(GroupParticles, SwirlMovesOnlyWhereTheAccelerationIsSmall) {
    Attractors a;
    resetAttractors(a);
    Particle p[3] = {{150, 100, 0, 0, 1, 1}, {155, 100, 0, 0, 1, 1}, {160, 100, 0, 0, 1, 1}};
    swirlParticles(p, 3, a);
    EXPECT_EQ(p[0].x, 151.0f);
    EXPECT_EQ(p[0].y, 101.0f);
    EXPECT_EQ(p[0].vx, 0.9f + 5.5f);
    EXPECT_EQ(p[0].vy, 0.9f);
    for (int n = 1; n < 3; ++n) {
        EXPECT_EQ(p[n].x, n == 1 ? 155.0f : 160.0f);
        EXPECT_EQ(p[n].vx, 1.0f);
    }
}

// Attractors in three places: 0 at (110, 100) weight 20, 1 at (100, 130) weight 30, 2 at
// (70, 60) weight -10. Each pulls by (dx, dy) x weight / d2; the particle moves when the squared
// acceleration is below the d2 of attractor 2 (not of the nearest). At (100, 100): a = (2, 0) +
// (0, 1) + (0.12, 0.16). At (108, 100) a is about (10, 0): above attractor 0's d2 of 4, below
// attractor 2's 3044, so it moves. At (72, 60), 2 from attractor 2, a is about (5.4, 0.63): above
// that d2 of 4, so it stays.
TEST(GroupParticles, SwirlWithAttractorsInDifferentPlaces) {
    Attractors a;
    const float ax[3] = {110, 100, 70}, ay[3] = {100, 130, 60}, w[3] = {20, 30, -10};
    for (int k = 0; k < 3; ++k)
        a.x[k] = ax[k], a.y[k] = ay[k], a.weight[k] = w[k];
    struct Case {
        float x, y;
        bool moves;
    } cases[] = {{100, 100, true}, {108, 100, true}, {72, 60, false}};
    for (const Case& c : cases) {
        double accX = 0, accY = 0;
        for (int k = 0; k < 3; ++k) {
            const double dx = ax[k] - c.x, dy = ay[k] - c.y;
            accX += dx * w[k] / (dx * dx + dy * dy);
            accY += dy * w[k] / (dx * dx + dy * dy);
        }
        Particle p{c.x, c.y, 0, 0, 1, -1};
        swirlParticles(&p, 1, a);
        if (c.moves) {
            EXPECT_EQ(p.x, c.x + 1) << c.x;
            EXPECT_EQ(p.y, c.y - 1) << c.x;
            EXPECT_NEAR(p.vx, 0.9 + accX, 1e-4) << c.x;
            EXPECT_NEAR(p.vy, -0.9 + accY, 1e-4) << c.x;
        } else {
            EXPECT_EQ(p.x, c.x);
            EXPECT_EQ(p.vx, 1.0f);
            EXPECT_EQ(p.vy, -1.0f);
        }
    }
    Particle first{100, 100, 0, 0, 1, -1};
    swirlParticles(&first, 1, a);
    EXPECT_NEAR(first.vx, 0.9 + 2.12, 1e-5);
    EXPECT_NEAR(first.vy, -0.9 + 1.16, 1e-5);
}

// 20 pixels a step on each axis; within 20 (inclusive) the particle lands on the target. A
// particle 25 left moves 20 and then, 5 away, lands in the same step.
TEST(GroupParticles, FlyAndSnap) {
    const struct {
        float x, y, targetX, targetY, afterX, afterY;
    } cases[] = {
        {75, 50, 100, 50, 100, 50},   // 25 left: +20, then within 20
        {145, 50, 100, 50, 125, 50},  // 45 right: -20, 25 away still
        {100, 50, 100, 70, 100, 70},  // exactly 20 below: lands
        {100, 10, 100, 60, 100, 30},  // 50 below: +20
        {95, 90, 100, 100, 100, 100}, // 5 and 10 away: there and back, then lands
        {-1e30f, 5, 100, 5, -1e30f, 5},
    };
    for (const auto& c : cases) {
        Particle p{c.x, c.y, c.targetX, c.targetY, 7, 7};
        flyParticles(&p, 1);
        EXPECT_EQ(p.x, c.afterX) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.afterY) << c.x << "," << c.y;
        snapParticles(&p, 1);
        EXPECT_EQ(p.x, c.targetX);
        EXPECT_EQ(p.y, c.targetY);
        EXPECT_EQ(p.vx, 7.0f);
    }
}

// A particle adds 20 (at most up to 255) to its truncated pixel and the right, upper and left
// neighbours; pixels 3 < px < 317, 3 < py < 196 only. Far away, infinite or not a number: no
// write anywhere.
TEST(GroupGlow, PlotAddsACrossInsideTheRimOnly) {
    GuardedField f;
    uint8_t* g = f.field();
    g[at(11, 20)] = 250;
    Particle p{10.7f, 20.9f, 0, 0, 0, 0};
    plotParticles(&p, 1, g);
    EXPECT_EQ(g[at(10, 20)], 20);
    EXPECT_EQ(g[at(11, 20)], 255);
    EXPECT_EQ(g[at(10, 19)], 20);
    EXPECT_EQ(g[at(9, 20)], 20);
    EXPECT_EQ(g[at(10, 21)], 0);

    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float x, y;
        bool plots;
    } cases[] = {{3.99f, 50, false}, {4.0f, 50, true},   {316.99f, 50, true}, {317.0f, 50, false},
                 {50, 3.99f, false}, {50, 4.0f, true},   {50, 195.99f, true}, {50, 196.0f, false},
                 {-0.5f, 50, false}, {1e30f, 50, false}, {50, -1e30f, false}, {inf, 50, false},
                 {50, -inf, false},  {nan, 50, false},   {50, nan, false}};
    for (const auto& c : cases) {
        GuardedField clean;
        const Particle q{c.x, c.y, 0, 0, 0, 0};
        plotParticles(&q, 1, clean.field());
        const auto written = std::count_if(clean.field(), clean.field() + kGroupPixels,
                                           [](uint8_t v) { return v != 0; });
        EXPECT_EQ(written, c.plots ? 4 : 0) << c.x << "," << c.y;
        EXPECT_TRUE(clean.guardsIntact()) << c.x << "," << c.y;
    }
    EXPECT_TRUE(f.guardsIntact());
}

// One hot pixel of 160 at (100, 50). The pass runs in place in increasing order, so (100, 49)
// already sees its left neighbour's new 14 (an out-of-place pass gives 14, not 15), and
// (100, 50) sees its new upper row and left neighbour: 61 >> 3 - 6 = 1.
TEST(GroupGlow, DecayBlursInPlaceAndCools) {
    GuardedField f;
    uint8_t* g = f.field();
    g[at(100, 50)] = 160;
    g[at(7, 198)] = 200; // rows 198 and 199 are read, never written; (6, 197) is 200 >> 3 - 6
    // and (7, 197) sees it as its new left neighbour: 219 >> 3 - 6
    g[at(9, 0)] = 80; // nor is row 0
    decayGlow(g);
    const struct {
        int x, y, value;
    } expected[] = {{98, 49, 0},  {99, 49, 14}, {100, 49, 15}, {101, 49, 15},
                    {102, 49, 0}, {98, 50, 0},  {99, 50, 17},  {100, 50, 1},
                    {101, 50, 0}, {99, 51, 0},  {100, 51, 0},  {7, 198, 200},
                    {6, 197, 19}, {7, 197, 21}, {9, 0, 80},    {9, 1, 4}};
    for (const auto& e : expected)
        EXPECT_EQ(g[at(e.x, e.y)], e.value) << e.x << "," << e.y;
    EXPECT_TRUE(f.guardsIntact());
}

// The first pixel's upper left neighbour lies before the buffer: it counts as 0, not as the
// byte in front of it.
TEST(GroupGlow, DecayReadsNothingBeforeTheBuffer) {
    GuardedField f;
    f.bytes[GuardedField::kGuard - 1] = 255;
    uint8_t* g = f.field();
    g[at(1, 0)] = 48; // with a 0 beside it, (0, 1) gets 48 >> 3 - 6 = 0
    decayGlow(g);
    EXPECT_EQ(g[at(0, 1)], 0);
}

// The scene runs the row-wise decay: byte for byte the plain pass, five passes in a row, on
// noise, on a saturated field, on sparse hot pixels (the edges and corners of the flat image
// included) and on a glow left by plotted particles.
TEST(GroupGlow, FastDecayMatchesThePlainPass) {
    std::vector<std::vector<uint8_t>> fields;
    uint32_t state = 12345;
    auto& noise = fields.emplace_back(kGroupPixels);
    for (uint8_t& v : noise)
        v = uint8_t((state = state * 1103515245u + 12345u) >> 24);
    fields.emplace_back(kGroupPixels, 255);
    auto& sparse = fields.emplace_back(kGroupPixels, 0);
    for (int i : {0, 319, 320, 639, 640, at(319, 1), at(0, 197), at(319, 197), at(0, 198),
                  at(319, 198), at(0, 199), 63999, at(160, 100)})
        sparse[i] = 250;
    auto& plotted = fields.emplace_back(kGroupPixels, 0);
    std::vector<Particle> p;
    for (int k = 0; k < 3000; ++k)
        p.push_back({float(k % 331) - 5.0f, float(k % 211) - 5.5f, 0, 0, 0, 0});
    for (int k = 0; k < 8; ++k)
        plotParticles(p.data(), int(p.size()), plotted.data());
    for (size_t f = 0; f < fields.size(); ++f) {
        std::vector<uint8_t> plain = fields[f], fast = fields[f];
        for (int pass = 0; pass < 5; ++pass) {
            decayGlow(plain.data());
            decayGlowFast(fast.data());
            ASSERT_EQ(fast, plain) << "field " << f << ", pass " << pass;
        }
    }
}

TEST(GroupGlow, CompositeAddsGlowToTheAveragedBackgrounds) {
    std::vector<uint8_t> glow(kGroupPixels, 0), ripple(kGroupPixels, 0),
        background(kGroupPixels, 0), screen(kGroupPixels, 9);
    const struct {
        uint8_t glow, ripple, background, screen;
    } cases[] = {{0, 0, 0, 0}, {3, 5, 8, 9}, {250, 100, 101, 255}, {0, 255, 255, 255}};
    for (int k = 0; k < 4; ++k) {
        glow[k] = cases[k].glow;
        ripple[k] = cases[k].ripple;
        background[k] = cases[k].background;
    }
    compositeGlow(glow.data(), ripple.data(), background.data(), screen.data());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(screen[k], cases[k].screen) << k;
}

// At the centre the distance is 0: phase 0 reads the pixel itself, phase 248 reads entry 8
// (+10), phase 232 entry 24 (-10, which as 65526 wraps back). Pixels before 15 and after 63984
// are left alone.
TEST(GroupGlow, RippleShiftsAlongTheFlatImage) {
    ParticleTables t;
    buildParticleTables(t);
    std::vector<uint8_t> background(kGroupPixels);
    for (int i = 0; i < kGroupPixels; ++i)
        background[i] = uint8_t(i % 251);
    const int centre = at(160, 100);
    const struct { int phase, shift; } cases[] = {{0, 0}, {248, 10}, {232, -10}};
    for (const auto& c : cases) {
        std::vector<uint8_t> ripple(kGroupPixels, 77);
        rippleBackground(t, background.data(), c.phase, ripple.data());
        EXPECT_EQ(ripple[centre], background[centre + c.shift]) << c.phase;
        EXPECT_EQ(ripple[14], 77);
        EXPECT_NE(ripple[15], 77);
        EXPECT_NE(ripple[63984], 77);
        EXPECT_EQ(ripple[63985], 77);
    }
}

// The scene runs the ripple through the distance as a byte: byte for byte the plain pass at
// every phase, on noise.
TEST(GroupGlow, FastRippleMatchesThePlainPass) {
    ParticleTables t;
    buildParticleTables(t);
    std::vector<uint8_t> background(kGroupPixels);
    uint32_t state = 777;
    for (uint8_t& v : background)
        v = uint8_t((state = state * 1103515245u + 12345u) >> 24);
    for (int phase = 0; phase < 256; ++phase) {
        std::vector<uint8_t> plain(kGroupPixels, 77), fast(kGroupPixels, 77);
        rippleBackground(t, background.data(), phase, plain.data());
        rippleBackgroundFast(t, background.data(), phase, fast.data());
        ASSERT_EQ(fast, plain) << "phase " << phase;
    }
}

namespace {

// Group on pictures made in memory: the title has 200 bright pixels (a 10x20 block at 150..159,
// 90..109), the background is solid 5, the font has solid 2x2 glyphs. Virtual time; the
// globals the scene touches are restored.
struct GroupFixture : ::testing::Test {
    Group scene;
    std::vector<uint8_t> screen = std::vector<uint8_t>(kGroupPixels, 0xEE);
    uint8_t* savedScreen = nullptr;
    RowOffsetTable savedRows;
    float savedClock = 0.0f;
    uint32_t savedOrigin = 0;
    uint32_t savedDisplay[256] = {};

    void SetUp() override {
        savedScreen = ScreenBuffer8;
        savedRows = RowOffsets;
        savedClock = ShowClock;
        savedOrigin = clockOrigin;
        std::memcpy(savedDisplay, DisplayPalette, sizeof savedDisplay);
        useVirtualTime(true);
        ScreenBuffer8 = screen.data();
        buildRowOffsets(320, 200);
        scene.bitmaps[0] = newBitMap(320, 200, 10);
        for (int y = 90; y < 110; ++y)
            for (int x = 150; x < 160; ++x)
                scene.bitmaps[0]->pixels[at(x, y)] = 200;
        scene.bitmaps[1] = newBitMap(320, 200, 5);
        scene.palette = newBlock(768, 0);
        scene.palette[3 * 7] = 63; // colour 7 red
        scene.buffers[0] = newBlock(kGroupPixels, 0xEE);
        scene.particles =
            reinterpret_cast<Particle*>(newBlock(sizeof(Particle) * kMaxParticles, 0));
        buildParticleTables(scene.tables);
        resetAttractors(scene.attractors);
        scene.font = new BitmapFont;
        scene.font->glyphWidth = 2;
        scene.font->glyphHeight = 2;
        scene.font->glyphs = newBlock(kGlyphCount * 4, 1);
        scene.bindPictures();
        scene.start();
    }
    void TearDown() override {
        destroy(scene);
        useVirtualTime(false);
        ScreenBuffer8 = savedScreen;
        RowOffsets = savedRows;
        ShowClock = savedClock;
        clockOrigin = savedOrigin;
        std::memcpy(DisplayPalette, savedDisplay, sizeof savedDisplay);
    }
    void frameAfter(uint32_t ms) {
        advanceVirtualTime(ms);
        scene.drawFrame();
    }
};

} // namespace

// The first frame only takes the time; an update comes once 20 ms have passed, and a frame
// within 20 ms of it leaves the screen as it was.
TEST_F(GroupFixture, UpdatesAtMostEvery20Milliseconds) {
    EXPECT_EQ(scene.particleCount, 200);
    frameAfter(0);
    frameAfter(19);
    EXPECT_EQ(screen[0], 0xEE);
    EXPECT_EQ(scene.syncMode.load(), 0);
    ShowClock = 55.0f;
    frameAfter(1);
    EXPECT_EQ(scene.syncMode.load(), 1); // initialised, then swirled once
    EXPECT_EQ(ShowClock, 0.0f);          // the clock restarts at the initialisation
    EXPECT_EQ(clockOrigin, tickCount());
    EXPECT_EQ(DisplayPalette[7], 0xFC0000u);
    EXPECT_EQ(scene.phase, 3);
    // After the 32 glow passes and one swirl the title's block glows white-hot; far from it,
    // the background's average plus nothing.
    EXPECT_GE(screen[at(155, 100)], 240);
    EXPECT_EQ(screen[at(20, 20)], 5);
    const std::vector<uint8_t> shown = screen;
    frameAfter(10);
    EXPECT_EQ(screen, shown);
    EXPECT_EQ(scene.phase, 3);
    frameAfter(10);
    EXPECT_EQ(scene.phase, 6);
}

// The frame the show allocates holds whatever the allocator left (0xEE here). A swirl cue
// that comes before the first update skips the initialisation: the glow still starts dark.
TEST_F(GroupFixture, SwirlBeforeTheInitialisationStartsFromADarkGlow) {
    scene.syncMode = 1;
    frameAfter(0);
    frameAfter(20);
    EXPECT_EQ(screen[at(20, 20)], 5);
    EXPECT_EQ(scene.buffers[0][at(20, 20)], 0);
}

// Pictures smaller than 320x200 are read as their bytes in a row of the flat screen, 0 beyond
// their end: a 16x8 title gives the 128 particles of row 0's first columns.
TEST_F(GroupFixture, SmallPicturesReadAsZeroBeyondTheirEnd) {
    for (BitMap*& b : scene.bitmaps) {
        freeBitMap(b);
        b = nullptr;
    }
    scene.bitmaps[0] = newBitMap(16, 8, 200);
    scene.bitmaps[1] = newBitMap(16, 8, 9);
    scene.bindPictures();
    ASSERT_EQ(scene.particleCount, 128);
    EXPECT_EQ(scene.particles[127].x, 127.0f);
    EXPECT_EQ(scene.particles[127].y, 0.0f);
    EXPECT_EQ(scene.buffers[3][127], 9);
    EXPECT_EQ(scene.buffers[3][128], 0);
    EXPECT_EQ(scene.buffers[3][63999], 0);
}

// The initialisation is 32 glow passes of particles that stay put, shown once: the same bytes
// as 32 plain passes of plot, decay and composite. With the seeded title block (the glow made
// at load is taken), with particles that overlap, sit on the rim or lie off screen, and after
// the scene moved them (and changed their count) on the way to the names.
TEST_F(GroupFixture, InitialisationIsThirtyTwoGlowPasses) {
    const auto expectThirtyTwoPlainPasses = [&](const char* what) {
        const int count = scene.particleCount;
        std::vector<uint8_t> glow(kGroupPixels, 0), expected(kGroupPixels);
        for (int k = 0; k < 32; ++k) {
            plotParticles(scene.particles, count, glow.data());
            decayGlow(glow.data());
            compositeGlow(glow.data(), scene.buffers[2], scene.buffers[3], expected.data());
        }
        scene.initialise();
        EXPECT_TRUE(std::equal(glow.begin(), glow.end(), scene.buffers[0])) << what;
        EXPECT_EQ(screen, expected) << what;
    };
    expectThirtyTwoPlainPasses("seeded");

    scene.particleCount = 900;
    for (int k = 0; k < 900; ++k)
        scene.particles[k] = {float(k % 97) * 3.4f - 4.0f, float(k % 53) * 4.0f - 3.5f, 0, 0, 0, 0};
    scene.makeStartGlow();
    expectThirtyTwoPlainPasses("placed");

    frameAfter(0);
    frameAfter(20);
    scene.syncMode = 2;
    frameAfter(20);
    ASSERT_EQ(scene.particleCount, 4 * (8 + 7 + 9 + 6));
    expectThirtyTwoPlainPasses("flying");
}

// Started again, the scene seeds its particles on the title once more and initialises from
// the title's glow: after the show moved them (the glow made at load is taken), and after a
// start glow was made of other particles (it is made anew).
TEST_F(GroupFixture, StartedAgainItInitialisesFromTheTitlesGlow) {
    const auto initialised = [&] {
        scene.initialise();
        return std::make_pair(screen, std::vector<uint8_t>(scene.buffers[0],
                                                           scene.buffers[0] + kGroupPixels));
    };
    const auto first = initialised();

    frameAfter(0);
    frameAfter(20);
    scene.syncMode = 2;
    frameAfter(20);
    scene.start();
    EXPECT_TRUE(initialised() == first) << "after the show moved the particles";

    for (int k = 0; k < 300; ++k)
        scene.particles[k] = {float(k), float(k % 200), 0, 0, 0, 0};
    scene.makeStartGlow();
    scene.start();
    EXPECT_TRUE(initialised() == first) << "after a start glow of other particles";
}

// Event 2 draws the next set (2x2 glyphs: four pixels a letter) and the particles take its
// pixels, scanning backwards first, forwards next; the fourth event 2 leaves no particle and
// the glow fades away.
TEST_F(GroupFixture, EachEvent2TakesTheNextSetOfNames) {
    frameAfter(0);
    frameAfter(20);
    const struct {
        int count;
        float firstX, firstY;                    // particle 0's target
    } sets[] = {{4 * (8 + 7 + 9 + 6), 123, 111}, // JOLBERK's last column, bottom row first
                {4 * (5 + 7 + 3 + 6), 30, 70},   // KVF's first column, top row first
                {4 * (5 + 8 + 6 + 8), 115, 111}, // QUENDRIL's last column
                {0, 0, 0}};
    for (const auto& s : sets) {
        scene.syncMode = 2;
        frameAfter(20);
        EXPECT_EQ(scene.syncMode.load(), 3);
        ASSERT_EQ(scene.particleCount, s.count);
        if (s.count) {
            EXPECT_EQ(scene.particles[0].targetX, s.firstX);
            EXPECT_EQ(scene.particles[0].targetY, s.firstY);
        }
        scene.syncMode = 4;
        frameAfter(20);
        for (int k = 0; k < scene.particleCount; ++k) {
            ASSERT_EQ(scene.particles[k].x, scene.particles[k].targetX);
            ASSERT_EQ(scene.particles[k].y, scene.particles[k].targetY);
        }
    }
    for (int k = 0; k < 60; ++k)
        frameAfter(20);
    EXPECT_TRUE(std::all_of(scene.buffers[0], scene.buffers[0] + kGroupPixels,
                            [](uint8_t v) { return v == 0; }));
}
