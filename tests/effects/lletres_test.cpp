#include "assets/data_source.h"
#include "assets/fatal_line.h"
#include "assets/font.h"
#include "assets/palette.h"
#include "core/scene.h"
#include "effects/grid_reference.h"
#include "effects/lletres/lletres.h"
#include "memory_pictures.h"
#include "platform/ticks.h"
#include "support/random_guard.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int W = 320, H = 200, kPixels = W * H;
constexpr int at(int x, int y) {
    return y * W + x;
}

// A 320x200 picture with guard bytes on both sides, so that a write outside it shows.
struct GuardedScreen {
    static constexpr int kGuard = 1024;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kPixels + 2 * kGuard, 0xA5);
    GuardedScreen() {
        std::fill(screen(), screen() + kPixels, 0);
        buildRowOffsets(W, H);
    }
    uint8_t* screen() { return bytes.data() + kGuard; }
    bool guardsIntact() const {
        auto guard = [](uint8_t b) { return b == 0xA5; };
        return std::all_of(bytes.begin(), bytes.begin() + kGuard, guard) &&
               std::all_of(bytes.end() - kGuard, bytes.end(), guard);
    }
    std::vector<std::pair<int, int>> litPixels() {
        std::vector<std::pair<int, int>> lit;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (screen()[at(x, y)] != 0) lit.emplace_back(x, y);
        std::sort(lit.begin(), lit.end());
        return lit;
    }
};

// A point whose second projection lands on screen pixel (x, y): at depth 0 the scale is 1.
RopePoint onScreen(float x, float y, float z = 0.0f) {
    const float s = (z + 256.0f) / 256.0f;
    return {(x - 160.0f) * s, (y - 100.0f) * s, z};
}

using Pixels = std::vector<std::pair<int, int>>;

} // namespace

// level = round(t), halves to even, at most 255 (255.5 does not wrap to 0): the pixels whose
// threshold is at least the level keep the previous image.
TEST(LletresDissolve, KeepsThePreviousImageWhereTheThresholdReachesTheLevel) {
    std::vector<uint8_t> thresholds(kPixels), source(kPixels, 7);
    for (int i = 0; i < kPixels; ++i)
        thresholds[size_t(i)] = uint8_t(i % 256);
    const struct {
        float t;
        int level;
    } cases[] = {{0.0f, 0},     {0.4f, 0},     {2.5f, 2},     {3.5f, 4},
                 {100.6f, 101}, {254.5f, 254}, {255.5f, 255}, {255.9f, 255}};
    for (const auto& c : cases) {
        std::vector<uint8_t> frame(kPixels, 200);
        dissolveByMap(frame.data(), source.data(), thresholds.data(), c.t);
        for (int i = 0; i < kPixels; ++i)
            ASSERT_EQ(frame[size_t(i)], thresholds[size_t(i)] >= c.level ? 7 : 200)
                << "t " << c.t << " pixel " << i;
    }
}

TEST(LletresDissolve, RefusesAThresholdPictureSmallerThanTheScreen) {
    for (auto [w, h] : {std::pair{319, 200}, {320, 199}}) {
        const std::string detail = "gn07.gif is " + std::to_string(w) + "x" + std::to_string(h) +
                                   ", smaller than 320x200.";
        EXPECT_FATAL_OUTPUT(requireThresholdSize(newBitMap(w, h, 0), "gn07.gif"),
                            errorLine(" 22: Wrong GIF structure.", detail));
    }
    BitMap* large = newBitMap(400, 240, 0);
    requireThresholdSize(large, "gn07.gif"); // returns: large enough
    freeBitMap(large);
}

TEST(LletresRope, LoadsAsAHelixWhoseEndsHaveNoLinks) {
    std::vector<RopeNode> rope(kRopeNodes);
    buildRope(rope.data());
    const float angle = 2.0f * 7.0f * 0.10472f;
    EXPECT_EQ(rope[7].position.x, -193.0f);
    EXPECT_FLOAT_EQ(rope[7].position.y, 30.0f * std::sin(angle));
    EXPECT_FLOAT_EQ(rope[7].position.z, 30.0f * std::cos(angle));
    for (int i : {0, kRopeNodes - 1}) {
        EXPECT_EQ(rope[size_t(i)].linkCount, 0);
        EXPECT_EQ(rope[size_t(i)].pending, 0);
    }
    EXPECT_EQ(rope[1].links[0], &rope[0]);
    EXPECT_EQ(rope[398].links[1], &rope[399]);
    EXPECT_EQ(rope[1].pending, 1);
    EXPECT_FLOAT_EQ(rope[1].linkVectors[1].y, rope[2].position.y - rope[1].position.y);
}

// The first pass of a frame relaxes every linked node once, nearest to the start first; a
// second pass from another node finds nothing pending and relaxes only that node again.
TEST(LletresRope, OnePassRelaxesEveryNodeOnceInOrderOfDistance) {
    std::vector<RopeNode> rope(kRopeNodes);
    buildRope(rope.data());
    const std::vector<RopeNode> before = rope;
    std::vector<RopeNode*> queue(kRopeQueue);
    ASSERT_EQ(relaxFrom(rope[200], queue.data()), 398); // the unlinked ends are not pending
    EXPECT_EQ(queue[0], &rope[200]);
    for (int k = 1; k < 398; ++k) { // 199, 201, 198, 202, ..., 398, 1
        const int expected = k % 2 ? 200 - (k + 1) / 2 : 200 + k / 2;
        ASSERT_EQ(queue[size_t(k)], &rope[size_t(expected)]) << k;
    }
    for (int i = 1; i < kRopeNodes - 1; ++i) {
        const RopeNode& n = rope[size_t(i)];
        const RopeNode& b = before[size_t(i)];
        ASSERT_EQ(n.pending, 0) << i;
        const Vector3 sum = b.linkVectors[0] + b.linkVectors[1];
        ASSERT_EQ(n.velocity.x, 0.13f * sum.x) << i;
        ASSERT_EQ(n.velocity.y, 0.13f * sum.y) << i;
    }
    const Vector3 once = rope[100].velocity;
    EXPECT_EQ(relaxFrom(rope[100], queue.data()), 1);
    EXPECT_FLOAT_EQ(rope[100].velocity.z,
                    once.z + 0.13f * (rope[100].linkVectors[0].z + rope[100].linkVectors[1].z));
}

TEST(LletresRope, TheQueueHoldsAtMostSevenHundredNodes) {
    std::vector<RopeNode> chain(1000);
    for (int i = 1; i < 999; ++i) {
        chain[size_t(i)].links[0] = &chain[size_t(i - 1)];
        chain[size_t(i)].links[1] = &chain[size_t(i + 1)];
        chain[size_t(i)].linkCount = 2;
    }
    for (RopeNode& n : chain)
        n.pending = 1;
    chain[750].fixed = 1; // a fixed node is never queued: the right side ends at 749
    std::vector<RopeNode*> queue(kRopeQueue);
    EXPECT_EQ(relaxFrom(chain[600], queue.data()), kRopeQueue);
    EXPECT_EQ(chain[749].pending, 0);
    EXPECT_EQ(chain[750].pending, 1);
    EXPECT_EQ(chain[751].pending, 1);
    // 600, the 149 nodes up to 749 on the right, and 550 on the left, down to 50.
    EXPECT_EQ(chain[50].pending, 0);
    EXPECT_EQ(chain[49].pending, 1);
}

TEST(LletresRope, TheEndNodesNeverMove) {
    std::vector<RopeNode> rope(kRopeNodes);
    buildRope(rope.data());
    const Vector3 first = rope[0].position, last = rope[399].position;
    std::vector<RopeNode*> queue(kRopeQueue);
    for (int frame = 0; frame < 40; ++frame) {
        rope[200].position = {float(frame), 50.0f, -20.0f};
        relaxFrom(rope[200], queue.data());
        relaxFrom(rope[100], queue.data());
        integrateRope(rope.data());
        ASSERT_EQ(rope[200].velocity.x, 0.0f);
        ASSERT_EQ(rope[5].pending, 1);
    }
    EXPECT_NE(rope[1].position.y, 30.0f * std::sin(2.0f * 0.10472f)); // the rest did move
    EXPECT_EQ(rope[0].position.x, first.x);
    EXPECT_EQ(rope[0].position.y, first.y);
    EXPECT_EQ(rope[0].position.z, first.z);
    EXPECT_EQ(rope[399].position.x, last.x);
    EXPECT_EQ(rope[399].position.z, last.z);
}

TEST(LletresRope, ProjectsInPerspectiveAndPushesBackOnThePulse) {
    std::vector<RopeNode> rope(kRopeNodes);
    buildRope(rope.data());
    rope[5].position = {100.0f, -50.0f, 140.0f};
    std::vector<RopePoint> points(kRopeNodes, RopePoint{-1, -1, -1});
    projectRope(rope.data(), identityMatrix(), points.data(), false);
    EXPECT_EQ(points[5].x, 100.0f * 256.0f / 640.0f - 10.0f);
    EXPECT_EQ(points[5].y, -50.0f * 256.0f / 640.0f);
    EXPECT_EQ(points[5].z, 140.0f);
    EXPECT_EQ(points[0].z, -1.0f); // the end points are not projected
    EXPECT_EQ(points[399].z, -1.0f);
    projectRope(rope.data(), identityMatrix(), points.data(), true);
    EXPECT_EQ(points[5].x, 100.0f * 256.0f / 640.0f - 10.0f); // only the depth moves
    EXPECT_EQ(points[5].z, 240.0f);
}

// The lines follow the rule: err = 2 minor - major; per step plot, step the minor axis when
// err >= 0 (err -= 2 major), step the major axis, err += 2 minor. B's own pixel is not drawn.
TEST(LletresRope, SegmentsAreBresenhamLinesClippedInsideTheBorder) {
    const struct {
        RopePoint a, b;
        Pixels pixels;
    } cases[] = {
        {onScreen(100, 50),
         onScreen(105, 52),
         {{100, 50}, {101, 50}, {102, 51}, {103, 51}, {104, 52}}},
        {onScreen(100, 50), onScreen(99, 47), {{100, 50}, {100, 49}, {99, 48}}},
        {onScreen(100, 50), onScreen(100, 50), {}},              // zero length
        {onScreen(-2, 60), onScreen(3, 60), {{1, 60}, {2, 60}}}, // column 0 and left
        {onScreen(30, -1), onScreen(30, 2), {{30, 1}}},          // row 0 and above
        {onScreen(317, 199), onScreen(322, 199), {{317, 199}, {318, 199}, {319, 199}}},
        {onScreen(10, 198), onScreen(10, 203), {{10, 198}, {10, 199}}},
        {onScreen(400, 30), onScreen(500, 40), {}}, // wholly outside
    };
    for (const auto& c : cases) {
        GuardedScreen g;
        drawRopeSegment(g.screen(), c.a, c.b);
        Pixels expected = c.pixels;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(g.litPixels(), expected) << c.a.x << "," << c.a.y;
        EXPECT_TRUE(g.guardsIntact());
    }
}

// Colour (128 - A.z) & 255, truncated towards zero; screen positions truncated towards zero.
TEST(LletresRope, SegmentColourComesFromTheFirstPointsDepth) {
    const struct {
        float z;
        uint8_t colour;
    } cases[] = {{28.0f, 100}, {-100.0f, 228}, {0.5f, 127}, {-0.5f, 128}, {150.0f, 234}};
    for (const auto& c : cases) {
        GuardedScreen g;
        drawRopeSegment(g.screen(), onScreen(50, 60, c.z), onScreen(54, 60));
        const Pixels lit = g.litPixels();
        EXPECT_GE(lit.size(), 3u) << c.z;
        for (auto [x, y] : lit)
            EXPECT_EQ(g.screen()[at(x, y)], c.colour) << c.z;
    }
    GuardedScreen g; // 160 + 3.9 and 100 - 0.9 truncate to 163 and 99
    drawRopeSegment(g.screen(), {3.9f, -0.9f, 0.0f}, {10.0f, -0.9f, 0.0f});
    EXPECT_EQ(g.litPixels().front(), std::make_pair(163, 99));
}

namespace {

// A Lletres scene on pictures made in memory: textures of one colour each, thresholds that
// rise along the rows, a blend table that keeps the first layer, solid 4x6 fonts.
struct LletresFixture : ::testing::Test {
    RandomStateGuard random;
    std::unique_ptr<Lletres> scene = std::make_unique<Lletres>();
    std::vector<uint8_t> screen = std::vector<uint8_t>(kPixels, 0);
    std::vector<uint8_t> esferaFrame = std::vector<uint8_t>(kPixels);
    std::vector<uint8_t> esferaPalette = std::vector<uint8_t>(768);
    uint8_t* savedScreen = nullptr;

    static BitmapFont* solidFont() {
        auto* f = new BitmapFont;
        f->glyphWidth = 4;
        f->glyphHeight = 6;
        f->glyphs = newBlock(4 * 6 * kGlyphCount, 9);
        return f;
    }

    void SetUp() override {
        useVirtualTime(true);
        savedScreen = ScreenBuffer8;
        ScreenBuffer8 = screen.data();
        buildRowOffsets(W, H);
        Lletres& s = *scene;
        s.palette = newBlock(768, 0);
        for (int k = 0; k < 768; ++k)
            s.palette[k] = uint8_t((k / 3) % 64);
        s.buffers[0] = newBlock(kPixels, 0);
        s.buffers[Lletres::kBlendTable] = newBlock(65536, 0);
        for (int i = 0; i < 65536; ++i)
            s.buffers[Lletres::kBlendTable][i] = uint8_t(i & 255); // the destination stays
        s.bitmaps[0] = newBitMap(256, 256, 40);
        s.bitmaps[1] = newBitMap(256, 256, 41);
        s.bitmaps[2] = newBitMap(320, 200, 0);
        for (int i = 0; i < kPixels; ++i)
            s.bitmaps[2]->pixels[i] = uint8_t(i / W); // the row number
        for (BitmapFont*& f : s.fonts)
            f = solidFont();
        s.black = 1, s.grey = 2, s.white = 3;
        for (int i = 0; i < kPixels; ++i)
            esferaFrame[size_t(i)] = uint8_t(200 + i % 7);
        for (int k = 0; k < 768; ++k)
            esferaPalette[size_t(k)] = uint8_t(63 - (k % 64));
        // load's words, positions, jitter and rope without its files.
        const char* const words[5] = {"Aldro", "go", "to my", "ray", "world"};
        const int16_t x[5] = {185, 240, 185, 195, 185}, y[5] = {15, 46, 81, 116, 151};
        const int8_t jx[10] = {-1, -2, 1, 1, -1, 2, -1, 1, -1, 1};
        const int8_t jy[10] = {1, -2, 1, -2, -1, 2, -1, 2, 2, -2};
        for (int w = 0; w < 5; ++w) {
            std::strcpy(s.words[w], words[w]);
            s.wordX[w] = x[w];
            s.wordY[w] = y[w];
        }
        std::memcpy(s.jitterX, jx, 10);
        std::memcpy(s.jitterY, jy, 10);
        buildRope(s.rope);
    }
    void TearDown() override {
        destroy(*scene);
        ScreenBuffer8 = savedScreen;
        useVirtualTime(false);
    }
    void frameAt(float t) {
        advanceVirtualTime(16);
        ShowClock = t;
        scene->drawFrame();
    }
};

} // namespace

TEST_F(LletresFixture, StartsFromEsferasLastImageInEsferasPalette) {
    scene->sourceFrame = esferaFrame.data();
    scene->sourcePalette = esferaPalette.data();
    scene->start();
    frameAt(0.0f);
    EXPECT_EQ(screen, esferaFrame);
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry e = getPaletteEntry(i);
        ASSERT_EQ(e.red, esferaPalette[size_t(3 * i)]) << i;
        ASSERT_EQ(e.blue, esferaPalette[size_t(3 * i + 2)]) << i;
    }
    frameAt(100.0f); // rows below 100 show the new background (layer 1's colour 40)
    EXPECT_EQ(screen[at(5, 99)], 40);
    EXPECT_EQ(screen[at(5, 100)], esferaFrame[size_t(at(5, 100))]);
}

TEST_F(LletresFixture, AMissingSourceDissolvesFromBlack) {
    scene->start();
    frameAt(0.0f);
    EXPECT_TRUE(std::all_of(screen.begin(), screen.end(), [](uint8_t p) { return p == 1; }));
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(DisplayPalette[i], 0u) << i;
    frameAt(128.0f); // half way: half of each of our components
    EXPECT_EQ(getPaletteEntry(63).green, 31);
}

// Words come one per event 1 in phase 2, at most five; each takes three draws, and the jitter
// index runs on across frames. An event in phase 1 waits for the first phase-2 frame.
TEST_F(LletresFixture, AddsOneWordPerEventUpToFiveWithTheJitterRunningOn) {
    scene->start();
    scene->syncFlagB = 1;
    frameAt(10.0f);
    EXPECT_EQ(scene->wordCount, 0);
    frameAt(256.0f);
    EXPECT_EQ(scene->wordCount, 1);
    EXPECT_EQ(scene->jitterIndex, 3);
    // Black at jitter 0 (184, 16), grey at 1 (183, 13), white at 2 (186, 16), in that order.
    EXPECT_EQ(screen[at(186, 16)], 3);
    EXPECT_EQ(screen[at(183, 13)], 2);
    EXPECT_EQ(screen[at(184, 21)], 1);
    frameAt(257.0f); // no event: the same word, jitter 3..5
    EXPECT_EQ(scene->wordCount, 1);
    EXPECT_EQ(scene->jitterIndex, 6);
    int jitter = 6;
    for (int frame = 0; frame < 7; ++frame) {
        scene->syncFlagB = 1;
        frameAt(258.0f + float(frame));
        const int words = std::min(2 + frame, 5);
        EXPECT_EQ(scene->wordCount, words);
        jitter = (jitter + 3 * words) % 10;
        EXPECT_EQ(scene->jitterIndex, jitter);
    }
    EXPECT_EQ(scene->syncFlagB.load(), 0);
}

TEST_F(LletresFixture, DrawsTheRopeWithoutEventsAndEndsAt2500) {
    scene->start();
    frameAt(300.0f);
    frameAt(301.0f);
    EXPECT_EQ(scene->wordCount, 0);
    int rope = 0;
    for (uint8_t p : screen)
        rope += p != 40;
    EXPECT_GT(rope, 300); // about 400 nodes' worth of line
    const std::vector<uint8_t> last = screen;
    frameAt(2500.0f);
    EXPECT_EQ(scene->finished.load(), 1);
    EXPECT_EQ(screen, last); // nothing drawn
}

// The pulse shows only in a frame where the rope steps (more than 14 ms since the last step)
// and is consumed either way.
TEST_F(LletresFixture, ThePulsePushesTheRopeBackInAFrameThatSteps) {
    scene->start();
    frameAt(300.0f); // takes the step time
    scene->syncFlagA = 1;
    frameAt(301.0f); // 16 ms later: steps, pushed
    EXPECT_EQ(scene->syncFlagA.load(), 0);
    EXPECT_EQ(scene->ropeE, 1.0f);
    const RopePoint pushed = scene->points[200];
    const Vector3 p = transformPoint(eulerMatrix(0, 0, 0), scene->rope[200].position);
    EXPECT_EQ(pushed.z, p.z + 100.0f);
    scene->syncFlagA = 1;
    ShowClock = 302.0f;
    scene->drawFrame(); // no time passed: no step, no push, the event is spent
    EXPECT_EQ(scene->syncFlagA.load(), 0);
    EXPECT_EQ(scene->ropeE, 1.0f);
    const float g = 6.2831855f * 0.0027777778f;
    const Vector3 q = transformPoint(eulerMatrix(g, g, g), scene->rope[200].position);
    EXPECT_EQ(scene->points[200].z, q.z);
}

namespace {

constexpr double kTurnUnit = 2 * gridref::kPi / 256;       // the layer values' angle unit
constexpr double kDegree = 6.2831855 * 0.0027777778;        // degrees to radians
constexpr double kRopeUnit = 4 * 0.012271546875;            // the rope angles' unit

// The rotation Rz(c) Ry(b) Rx(a), worked out in double precision.
Matrix34 euler(double a, double b, double c) {
    const double sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b),
                 sc = std::sin(c), cc = std::cos(c);
    const double m[3][3] = {{cb * cc, sa * sb * cc - ca * sc, ca * sb * cc + sa * sc},
                            {cb * sc, sa * sb * sc + ca * cc, ca * sb * sc - sa * cc},
                            {-sb, sa * cb, ca * cb}};
    Matrix34 out{};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            out.m[r][k] = float(m[r][k]);
    return out;
}

// The fixture with textures and a blend table whose entries differ by position, thresholds
// that keep nothing from level 1 on, and three fonts that differ in size and pattern.
struct LletresLayers : LletresFixture {
    std::vector<uint8_t> tex1 = gridref::unevenTable(8), tex2 = gridref::unevenTable(9),
                         blend = gridref::unevenTable(10);
    void SetUp() override {
        LletresFixture::SetUp();
        Lletres& s = *scene;
        std::memcpy(s.bitmaps[0]->pixels, tex1.data(), 65536);
        std::memcpy(s.bitmaps[1]->pixels, tex2.data(), 65536);
        std::memcpy(s.buffers[Lletres::kBlendTable], blend.data(), 65536);
        std::memset(s.bitmaps[2]->pixels, 0, kPixels);
        const int sizes[3][2] = {{4, 6}, {5, 7}, {3, 5}};
        for (int f = 0; f < 3; ++f) {
            freeFont(s.fonts[f]);
            auto* font = new BitmapFont;
            font->glyphWidth = uint8_t(sizes[f][0]);
            font->glyphHeight = uint8_t(sizes[f][1]);
            const int cell = sizes[f][0] * sizes[f][1];
            font->glyphs = newBlock(size_t(cell * kGlyphCount), 0);
            for (int i = 0; i < cell * kGlyphCount; ++i)
                font->glyphs[i] = uint8_t((i * (f + 2) + i / 7) % 3 != 0);
            s.fonts[f] = font;
        }
    }
    // The layer values frame `t0` leaves for the next frame.
    static void layerValues(double t0, double& v1, double& u1, double& v2, double& u2, double& p,
                            double& q, double& r) {
        v1 = 2560 * t0, u1 = 3 * t0, v2 = 1280 * t0, u2 = 6 * t0, p = -t0, q = t0, r = -2 * t0;
    }
};

// The share of pixels where two pictures differ.
double differing(const uint8_t* a, const uint8_t* b) {
    int n = 0;
    for (int i = 0; i < kPixels; ++i)
        n += a[i] != b[i];
    return double(n) / kPixels;
}

} // namespace

// The layer values each frame stores (V1 = 2560 t, U1 = 3 t, V2 = 1280 t, U2 = 6 t, p = -t,
// q = t, r = -2 t) drive the next frame's two spheres: layer 1 from (450 sin p, 350 cos r, 0)
// through Rz(r) Ry(q) Rx(p), radius 800, mapping 0; layer 2 from (350 sin q, 450 cos p, 0)
// through Rz(q) Ry(p) Rx(r), radius 600, mapping 2; both with dU = 10 sin r and dV = sin q.
// The grid keeps layer 2's cast; the pictures are layer 1 laid under layer 2 through the blend
// table (row: layer 2, column: layer 1).
TEST_F(LletresLayers, BackgroundSpheresFollowTheStoredLayerValues) {
    scene->start();
    const float times[] = {50.0f, 120.25f, 250.5f};
    for (size_t n = 1; n < std::size(times); ++n) {
        const float t0 = times[n - 1], t = times[n];
        frameAt(t0);
        double v1, u1, v2, u2, p, q, r;
        layerValues(t0, v1, u1, v2, u2, p, q, r);
        const struct {
            const char* name;
            float got;
            double want;
        } stored[] = {{"V1", scene->v1, v1}, {"U1", scene->u1, u1}, {"V2", scene->v2, v2},
                      {"U2", scene->u2, u2}, {"p", scene->p, p},    {"q", scene->q, q},
                      {"r", scene->r, r}};
        for (const auto& s : stored)
            EXPECT_FLOAT_EQ(s.got, float(s.want)) << s.name << " after " << t0;
        const float du = float(10 * std::sin(r * kTurnUnit)), dv = float(std::sin(q * kTurnUnit));
        gridref::CastInput one{{float(450 * std::sin(p * kTurnUnit)),
                                float(350 * std::cos(r * kTurnUnit)), 0},
                               euler(p * kDegree, q * kDegree, r * kDegree),
                               800, float(u1), float(v1), 0, du, dv, 0};
        gridref::CastInput two{{float(350 * std::sin(q * kTurnUnit)),
                                float(450 * std::cos(p * kTurnUnit)), 0},
                               euler(r * kDegree, p * kDegree, q * kDegree),
                               600, float(u2), float(v2), 0, du, dv, 2};
        frameAt(t);
        EXPECT_EQ(gridref::compareCast(scene->grid, two, true, false), "") << "t " << t;
        // The pictures, mapped from the casts the reference holds to be right.
        MapGrid g;
        std::vector<uint8_t> layer1(kPixels), layer2(kPixels), blended(kPixels);
        castSphere(g, one.eye, one.frame, one.radius, one.u0, one.v0, du, dv, 0);
        mapTexture(g, tex1.data(), layer1.data());
        castSphere(g, two.eye, two.frame, two.radius, two.u0, two.v0, du, dv, 2);
        mapTexture(g, tex2.data(), layer2.data());
        for (int i = 0; i < kPixels; ++i)
            blended[size_t(i)] = blend[256 * layer2[size_t(i)] + layer1[size_t(i)]];
        EXPECT_LT(differing(scene->buffers[1], layer2.data()), 0.005) << "t " << t;
        EXPECT_LT(differing(screen.data(), blended.data()), 0.005) << "t " << t;
    }
}

// Each word is drawn three times, each with the jitter entry after the last: fonts 1, 4 and 3
// in black, fonts 1 and 4 in grey, fonts 1 and 3 in white.
TEST_F(LletresLayers, WordsTakeTheirFontsAndColoursLayerByLayer) {
    scene->start();
    frameAt(300.0f);
    scene->syncFlagB = 1;
    frameAt(301.0f);
    scene->syncFlagB = 1;
    std::vector<uint8_t> want(kPixels, 0), got(kPixels, 0);
    const int32_t jitter = scene->jitterIndex;
    seedRandom(4321);
    std::memset(scene->buffers[0], 0, kPixels);
    scene->drawWords();
    std::memcpy(got.data(), scene->buffers[0], kPixels);
    ASSERT_EQ(scene->wordCount, 2);

    seedRandom(4321);
    const BitmapFont *f1 = scene->fonts[0], *f4 = scene->fonts[1], *f3 = scene->fonts[2];
    const int words[2][2] = {{185, 15}, {240, 46}};
    const char* const texts[2] = {"Aldro", "go"};
    int j = jitter;
    const int jx[10] = {-1, -2, 1, 1, -1, 2, -1, 1, -1, 1};
    const int jy[10] = {1, -2, 1, -2, -1, 2, -1, 2, 2, -2};
    for (int w = 0; w < 2; ++w) {
        const struct {
            const BitmapFont *a, *b, *c;
            uint8_t colour;
        } layers[3] = {{f1, f4, f3, 1}, {f1, f4, nullptr, 2}, {f1, nullptr, f3, 3}};
        for (const auto& l : layers) {
            drawTextRandomFonts(l.a, l.b, l.c, nullptr, showRandom, want.data(),
                                uint16_t(words[w][0] + jx[j]), uint16_t(words[w][1] + jy[j]),
                                l.colour, true, "%s", texts[w]);
            j = (j + 1) % 10;
        }
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(scene->jitterIndex, j);
}

// With the links gone, only the five anchors move: each stands where its formula puts it from
// the layer values p, q, r of the previous frame and the rope angles a and r2 (every angle w
// taken as w x 4 x 0.012271546875 radians). A frame that steps then adds 5 to a, 4 to r2 and 1
// to each turning angle. Of the projected points 1..398, segments run from every point i of
// 2..397 to both its neighbours: so points 1 and 398 end lines, the end nodes start none.
TEST_F(LletresLayers, RopeAnchorsStepsAndSegmentBounds) {
    std::memset(scene->buffers[Lletres::kBlendTable], 40, 65536); // a plain background
    scene->start();
    frameAt(300.0f);
    for (int i = 0; i < kRopeNodes; ++i) {
        RopeNode& n = scene->rope[i];
        n.linkCount = 0;
        n.pending = 0;
        n.velocity = {0, 0, 0};
        n.position = {50, 30, 0};
    }
    scene->rope[1].position = {-150, -60, 20};
    scene->rope[398].position = {120, -90, -40};
    scene->ropeA = 17, scene->ropeR2 = -23;
    // The scene stores p = -t and q = t, whose cosines agree: other values show which is read.
    scene->p = -300, scene->q = 170, scene->r = -45;
    const float e = scene->ropeE, d = scene->ropeD, c = scene->ropeC;
    frameAt(301.0f);
    const double p = -300 * kRopeUnit, q = 170 * kRopeUnit, r = -45 * kRopeUnit,
                 a = 17 * kRopeUnit, r2 = -23 * kRopeUnit;
    const struct {
        int node;
        double x, y, z;
    } anchors[] = {
        {200, 60 * std::cos(p), 30 * std::sin(p), 60 * std::sin(r2)},
        {100, 60 * std::cos(p), 60 * std::sin(r2), -67 * std::sin(r)},
        {300, 30 * std::cos(q), -60 * std::sin(p), 60 * std::cos(p)},
        {240, 60 * std::cos(q), 60 * std::sin(p), -30 * std::sin(a)},
        {340, 20 * std::cos(a), -60 * std::sin(r2), -60 * std::cos(q)},
    };
    for (const auto& an : anchors) {
        const Vector3 got = scene->rope[an.node].position;
        EXPECT_NEAR(got.x, an.x, 1e-3) << an.node;
        EXPECT_NEAR(got.y, an.y, 1e-3) << an.node;
        EXPECT_NEAR(got.z, an.z, 1e-3) << an.node;
    }
    EXPECT_EQ(scene->ropeA, 22.0f);
    EXPECT_EQ(scene->ropeR2, -19.0f);
    EXPECT_EQ(scene->ropeE, e + 1);
    EXPECT_EQ(scene->ropeD, d + 1);
    EXPECT_EQ(scene->ropeC, c + 1);

    std::vector<uint8_t> want(kPixels, 40);
    const RopePoint* pt = scene->points;
    std::vector<std::pair<int, int>> segments = {{2, 1}, {397, 398}};
    for (const auto& an : anchors)
        for (int k : {an.node - 1, an.node + 1}) {
            segments.push_back({an.node, k});
            segments.push_back({k, an.node});
        }
    std::sort(segments.begin(), segments.end()); // the drawing order: i, then i - 1 before i + 1
    for (auto [from, to] : segments)
        drawRopeSegment(want.data(), pt[from], pt[to]);
    EXPECT_EQ(screen, want);
}

// load on the forged data build: the words, their places and the jitter tables; black, grey and
// white as the palette's colours nearest to (0, 0, 0), (32, 32, 32) and (63, 63, 63); the fonts
// in the order "font1.gif", "font4.gif", "font3.gif"; the rope as a helix along x whose inner
// nodes link to both neighbours and whose end nodes have no links.
TEST(LletresLoad, LoadsItsConstantsColoursFontsAndRope) {
    const std::filesystem::path data = dataBuildDir() / "velmora.dat";
    if (!std::filesystem::exists(data)) GTEST_SKIP() << "no data build (" << data << ")";
    RandomStateGuard random;
    dataSource.open(data.c_str(), "", 1);
    auto scene = std::make_unique<Lletres>();
    scene->load();
    const Lletres& s = *scene;
    const char* const words[5] = {"Aldro", "go", "to my", "ray", "world"};
    const int x[5] = {185, 240, 185, 195, 185}, y[5] = {15, 46, 81, 116, 151};
    for (int w = 0; w < 5; ++w) {
        EXPECT_STREQ(s.words[w], words[w]);
        EXPECT_EQ(s.wordX[w], x[w]) << w;
        EXPECT_EQ(s.wordY[w], y[w]) << w;
    }
    const int jx[10] = {-1, -2, 1, 1, -1, 2, -1, 1, -1, 1};
    const int jy[10] = {1, -2, 1, -2, -1, 2, -1, 2, 2, -2};
    for (int j = 0; j < 10; ++j) {
        EXPECT_EQ(s.jitterX[j], jx[j]) << j;
        EXPECT_EQ(s.jitterY[j], jy[j]) << j;
    }
    auto distance = [&s](int index, int grey) {
        int d = 0;
        for (int k = 0; k < 3; ++k) {
            const int c = s.palette[3 * index + k] - grey;
            d += c * c;
        }
        return d;
    };
    for (auto [colour, level] : {std::pair{s.black, 0}, {s.grey, 32}, {s.white, 63}}) {
        int best = 1 << 30;
        for (int i = 0; i < 256; ++i)
            best = std::min(best, distance(i, level));
        EXPECT_EQ(distance(colour, level), best) << "level " << level;
    }
    const char* const fontFiles[3] = {"font1.gif", "font4.gif", "font3.gif"};
    for (int f = 0; f < 3; ++f) {
        BitmapFont* want = loadFont(dataSource.pathFor(fontFiles[f]), dataSource.offsetOf(fontFiles[f]));
        ASSERT_NE(s.fonts[f], nullptr);
        EXPECT_EQ(s.fonts[f]->glyphWidth, want->glyphWidth) << fontFiles[f];
        EXPECT_EQ(s.fonts[f]->glyphHeight, want->glyphHeight) << fontFiles[f];
        EXPECT_EQ(std::memcmp(s.fonts[f]->glyphs, want->glyphs,
                              size_t(want->glyphWidth) * want->glyphHeight * kGlyphCount),
                  0)
            << fontFiles[f];
        freeFont(want);
    }
    for (int i = 0; i < kRopeNodes; ++i) {
        const RopeNode& n = s.rope[i];
        EXPECT_NEAR(n.position.x, i - 200, 1e-4) << i;
        EXPECT_NEAR(n.position.y, 30 * std::sin(2 * i * 0.10472), 2e-3) << i;
        EXPECT_NEAR(n.position.z, 30 * std::cos(2 * i * 0.10472), 2e-3) << i;
        const bool end = i == 0 || i == kRopeNodes - 1;
        ASSERT_EQ(n.linkCount, end ? 0 : 2) << i;
        EXPECT_EQ(n.pending, end ? 0 : 1) << i;
        if (end) continue;
        EXPECT_EQ(n.links[0], &s.rope[i - 1]);
        EXPECT_EQ(n.links[1], &s.rope[i + 1]);
        EXPECT_FLOAT_EQ(n.linkVectors[1].x, 1.0f);
    }
    EXPECT_EQ(s.bitmaps[0]->width, 256);
    EXPECT_EQ(s.bitmaps[1]->height, 256);
    EXPECT_GE(s.bitmaps[2]->width, 320);
    destroy(*scene);
    dataSource.close();
}
