#include "effects/catedral/catedral.h"

#include "scene3d/model_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

using namespace chunk3ds;

// Event 20 heard at frame 100: a triangle of 20 frames up and 20 down, over at 140.
TEST(CatedralPulse, Event20AtFrame100) {
    std::atomic<int32_t> syncEvent{20};
    CatedralPulse pulse;
    const struct {
        float t, level;
        int32_t active;
    } cases[] = {{100, 0, 1}, {110, 1, 1}, {120, 2, 1}, {130, 1, 1}, {140, 0, 0}};
    for (const auto& c : cases) {
        pulse.update(c.t, syncEvent);
        EXPECT_FLOAT_EQ(pulse.level, c.level) << "t = " << c.t;
        EXPECT_EQ(pulse.active, c.active) << "t = " << c.t;
        EXPECT_EQ(syncEvent.load(), 0);
    }
}

TEST(CatedralPulse, EventBeforeFrame50WaitsForIt) {
    std::atomic<int32_t> syncEvent{24};
    CatedralPulse pulse;
    pulse.update(49.9f, syncEvent);
    EXPECT_EQ(pulse.active, 0);
    EXPECT_EQ(syncEvent.load(), 24);
    pulse.update(50.0f, syncEvent);
    EXPECT_EQ(pulse.active, 1);
    EXPECT_EQ(pulse.length, 24);
}

// Event 7 heard at clock 50.3: the level is 2e/d up and 2 - 2(e - d)/d down, with e the whole
// frames since the start (trunc(t - 50.3)) and d = 7, levels that sevenths do not make even.
TEST(CatedralPulse, UnevenLengthAndWholeFramesElapsed) {
    std::atomic<int32_t> syncEvent{7};
    CatedralPulse pulse;
    const struct {
        float t;
        int32_t elapsed;
        float level;
    } cases[] = {{50.3f, 0, 0},          {53.2f, 2, 4.0f / 7},  {54.8f, 4, 8.0f / 7},
                 {57.29f, 6, 12.0f / 7}, {57.5f, 7, 2},         {59.6f, 9, 2 - 4.0f / 7},
                 {63.1f, 12, 2 - 10.0f / 7}, {64.5f, 0, 0}};
    for (const auto& c : cases) {
        pulse.update(c.t, syncEvent);
        EXPECT_EQ(pulse.elapsed, c.elapsed) << "t = " << c.t;
        EXPECT_FLOAT_EQ(pulse.level, c.level) << "t = " << c.t;
    }
    EXPECT_EQ(pulse.active, 0);
}

// The flicker angle is trunc((draw mod 360) x t) degrees; the size is sin(angle) x 0.5 + 3, whose
// period is 360 degrees: draws 90 and 450 agree, as do angles 90 and 450.
TEST(CatedralLights, FlickerSizeFromTheDrawAndTheClock) {
    const double rad = 3.14159265358979 / 180;
    const struct {
        int32_t draw;
        float t;
        double angle; // degrees
    } cases[] = {{90, 1, 90},    {450, 1, 90},     {270, 1, 270}, {90, 5, 450},
                 {100, 0.955f, 95}, {359, 2.5f, 897}, {0, 700, 0},  {123, 0.5f, 61}};
    for (const auto& c : cases)
        EXPECT_NEAR(flickerSize(c.draw, c.t), std::sin(c.angle * rad) * 0.5 + 3, 5e-6)
            << c.draw << " at " << c.t;
    EXPECT_NEAR(flickerSize(90, 1), 3.5f, 1e-6f);
    EXPECT_NEAR(flickerSize(270, 1), 2.5f, 1e-6f);
}

// Row i, column j: the nearest colour to trunc((P_j - G) i/192 + G) per component. Greys 0, 15,
// 20, 24, 25, 30, 40 and 63 among green entries: row 0 is black, row 192 keeps every colour,
// row 96 halves 63 to 31 (nearest 30), row 76 takes 63 to 24.94 and truncates to 24 (not 25),
// row 255 brightens 30 to 39 (nearest 40) and 63 past the palette's top.
TEST(CatedralGlow, ColourTableRows) {
    std::vector<uint8_t> palette(768, 0);
    const uint8_t greys[] = {0, 63, 30, 40, 20, 15, 24, 25};
    for (int i = 0; i < 256; ++i) {
        const uint8_t g = i < 8 ? greys[i] : 0;
        palette[3 * i] = i < 8 ? g : 0;
        palette[3 * i + 1] = i < 8 ? g : 63;
        palette[3 * i + 2] = i < 8 ? g : 0;
    }
    const uint8_t black[3] = {0, 0, 0};
    GlowData glow;
    glow.buildTable(palette.data(), black);
    auto at = [&](int row, int column) { return glow.table[size_t(row * 256 + column)]; };
    const struct {
        int row, column, entry;
    } cases[] = {{0, 1, 0},  {0, 3, 0},  {192, 1, 1}, {192, 2, 2}, {192, 7, 7}, {96, 1, 2},
                 {96, 3, 4}, {96, 2, 5}, {76, 1, 6},  {255, 2, 3}, {255, 1, 1}, {1, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(at(c.row, c.column), c.entry) << c.row << " " << c.column;
    // A glow colour other than black: level 0 fades every colour to it.
    const uint8_t grey[3] = {20, 20, 20};
    glow.buildTable(palette.data(), grey);
    EXPECT_EQ(at(0, 1), 4);
    EXPECT_EQ(at(96, 1), 3); // (63 - 20) x 0.5 + 20 = 41.5, truncated 41: nearest 40
}

// Lamps 4, 5 and 7 jump when the growth ends; the others meet their pulse sizes.
TEST(CatedralLights, SizesJumpBetweenFrames49And50) {
    float before[kCatedralLights], after[kCatedralLights];
    lightSizes(49.0f, 0.0f, 3.0f, before);
    lightSizes(50.0f, 0.0f, 3.0f, after);
    EXPECT_NEAR(before[4], 0.98f, 1e-6f);
    EXPECT_NEAR(before[5], 3.2666667f, 1e-6f);
    EXPECT_NEAR(before[7], 3.2666667f, 1e-6f);
    EXPECT_FLOAT_EQ(after[4], 1.5f);
    EXPECT_FLOAT_EQ(after[5], 3.0f);
    EXPECT_FLOAT_EQ(after[7], 3.0f);
    EXPECT_FLOAT_EQ(after[0], 2.0f);
    EXPECT_FLOAT_EQ(after[2], 3.0f); // the flicker lamp
}

namespace {
// Every pixel at camera depth 128 (exact in the depth buffer); the colour table gives each pixel
// its glow level, so the output reads the level directly.
struct GlowFixture : ::testing::Test {
    GlowData glow;
    std::vector<uint8_t> frame = std::vector<uint8_t>(kGlowPixels, 7);
    std::vector<float> depth = std::vector<float>(kGlowPixels, 512.0f);
    std::vector<uint8_t> out = std::vector<uint8_t>(kGlowPixels, 0);
    CameraLight lights[kCatedralLights];
    static constexpr int kCentre = 100 * 320 + 160; // ray (0, 0): the point (0, 0, 128)

    void SetUp() override {
        glow.buildRays(312.5f, 195.3125f);
        glow.buildFalloff();
        glow.table.resize(65536);
        for (int i = 0; i < 65536; ++i)
            glow.table[size_t(i)] = uint8_t(i >> 8);
        for (CameraLight& l : lights)
            l = {0, 0, 0, INFINITY}; // size 0
    }
    // Every way of summing the lamps this processor can run.
    static std::vector<GlowKernel> kernels() {
        std::vector<GlowKernel> available;
        for (GlowKernel k : {GlowKernel::Plain, GlowKernel::Sse2, GlowKernel::Avx2})
            if (glowKernelAvailable(k)) available.push_back(k);
        return available;
    }
    int levelAtCentre() {
        applyLightGlow(glow, lights, frame.data(), depth.data(), out.data());
        EXPECT_EQ(out[kCentre], out[kCentre + 1]); // the pair shares its level
        return out[kCentre];
    }
};
} // namespace

TEST_F(GlowFixture, FalloffTableEnds) {
    EXPECT_EQ(glow.falloff[0], 65280);
    EXPECT_EQ(glow.falloff[63], 768);                // 65280 - 1024 x 63
    EXPECT_EQ(glow.falloff[63 * 4096 + 63 * 64], 0); // beyond 63.75
}

// Distance along z in light-size units (scale 1), and the level it gives: rounding halves
// to even, 63.5 and more reaches nothing.
TEST_F(GlowFixture, OneLampAlongOneAxis) {
    const struct {
        float distance;
        int level;
    } cases[] = {{0, 255}, {62.5f, 7}, {63.4f, 3}, {63.5f, 0}, {80, 0}};
    for (const auto& c : cases) {
        lights[0] = {0, 0, 128 - c.distance, 1.0f};
        EXPECT_EQ(levelAtCentre(), c.level) << "distance " << c.distance;
    }
}

TEST_F(GlowFixture, SeveralLampsSaturateAtTheBrightestLevel) {
    lights[0] = {0, 0, 128, 1.0f};
    lights[1] = {0, 0, 128, 0.5f};
    EXPECT_EQ(levelAtCentre(), 255);
}

TEST_F(GlowFixture, LampOfSizeZeroAddsNothing) {
    lights[0] = {0, 0, 128, INFINITY};
    EXPECT_EQ(levelAtCentre(), 0);
}

// The fast pass skips the pairs outside each lamp's reach: it must write exactly what the plain
// twin writes. Random rooms (slanted planes, noise, the far clear depth and a few broken depths)
// and random lamps: near, behind and beside the camera, beyond the screen edges, tiny, huge, of
// size 0, and piled up so that sums saturate. The table and colours are random too, level 0
// of one colour or of many.
TEST_F(GlowFixture, FastPassMatchesPlainTwin) {
    std::mt19937 rng(1234);
    auto uniform = [&](float a, float b) {
        return std::uniform_real_distribution<float>(a, b)(rng);
    };
    for (uint8_t& v : glow.table)
        v = uint8_t(rng());
    for (uint8_t& c : frame)
        c = uint8_t(rng());
    std::vector<uint8_t> plain(kGlowPixels);
    const std::vector<uint8_t> mixedLevelZero(glow.table.begin(), glow.table.begin() + 256);
    for (int round = 0; round < 300; ++round) {
        // Level 0 of one colour (as the show's table has it) every other round.
        if (round % 2)
            std::fill(glow.table.begin(), glow.table.begin() + 256, uint8_t(37 + round));
        else
            std::copy(mixedLevelZero.begin(), mixedLevelZero.end(), glow.table.begin());
        const float base = uniform(2, 400), slopeX = uniform(-2, 2), slopeY = uniform(-2, 2);
        for (int p = 0; p < kGlowPixels; ++p) {
            float z = base + slopeX * float(p % 320) + slopeY * float(p / 320) + uniform(0, 3);
            const uint32_t pick = rng() % 1000;
            if (z < 1 || pick < 100) z = 65536; // the far clear depth
            depth[size_t(p)] = pick == 100 ? 0.0f : pick == 101 ? -3.0f : 65536.0f / z;
        }
        for (CameraLight& l : lights) {
            const float size =
                std::array<float, 6>{0.0f, 1e-3f, 1.0f, 3.5f, 5.0f, 1e4f}[rng() % 6] *
                uniform(0.5f, 1.5f);
            const float scale = size != 0.0f ? 1.0f / size : INFINITY;
            if (rng() % 2) { // anywhere, also behind the camera and beyond the screen edges
                l = {uniform(-900, 900), uniform(-400, 400), uniform(-300, 700), scale};
                continue;
            }
            // Up to 70 sizes from the surface seen at a random pixel: the edge of its reach
            // crosses the picture.
            const size_t p = rng() % kGlowPixels;
            const float z = 65536.0f / depth[p], r = 70.0f * std::min(size, 5.0f);
            l = {z * glow.pixelRays[2 * p] + uniform(-r, r),
                 z * glow.pixelRays[2 * p + 1] + uniform(-r, r), z + uniform(-r, r), scale};
        }
        if (round % 10 == 0) // piled up at one spot: the sum saturates
            for (CameraLight& l : lights)
                l = {0, 0, base, 1.0f / 4.0f};
        applyLightGlowPlain(glow, lights, frame.data(), depth.data(), plain.data());
        for (GlowKernel kernel : kernels()) {
            applyLightGlow(glow, lights, frame.data(), depth.data(), out.data(), kernel);
            ASSERT_EQ(out, plain) << "round " << round << ", kernel " << int(kernel);
        }
    }
}

// A flat wall at depth 128 and one lamp swept in small steps across it and past the screen
// edges: the edge of its reach crosses every column and row of the picture.
TEST_F(GlowFixture, FastPassMatchesPlainTwinAtTheEdgeOfReach) {
    std::vector<uint8_t> plain(kGlowPixels);
    for (int step = 0; step < 400; ++step) {
        const float t = float(step) * 0.7071f - 141.0f;
        lights[0] = {t, 0.6f * t, 128.0f + 0.3f * t, 1.0f};
        applyLightGlowPlain(glow, lights, frame.data(), depth.data(), plain.data());
        for (GlowKernel kernel : kernels()) {
            applyLightGlow(glow, lights, frame.data(), depth.data(), out.data(), kernel);
            ASSERT_EQ(out, plain) << "lamp at x " << t << ", kernel " << int(kernel);
        }
    }
}

// A mapped mesh "Tri" and an unmapped "Bare": only "Tri" is drawn.
TEST(CatedralMeshes, MeshWithoutMappingIsLeftOut) {
    auto mesh = [](const std::string& name, bool mapped) {
        Bytes3ds parts =
            join({vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), faceList({{0, 1, 2, 0}})});
        if (mapped) parts = join({parts, mappingList({{0, 0}, {1, 0}, {0, 1}})});
        return objectBlock(name, {chunk(TriMesh, {parts})});
    };
    const Bytes3ds node =
        chunk(TrackInfo, {nodeName("Tri"), trackKeys(PositionKeys, {{0, 0, {}, {0, 0, 0}}}),
                          trackKeys(RotationKeys, {{0, 0, {}, {0, 0, 0, 1}}}),
                          trackKeys(ScaleKeys, {{0, 0, {}, {1, 1, 1}}})});
    const Bytes3ds file = chunk(Main, {chunk(ObjectMesh, {mesh("Bare", false), mesh("Tri", true)}),
                                       chunk(KeyframerData, {frames(0, 100), node})});
    Scene3D model;
    model.loadMemory(file.data(), uint32_t(file.size()));
    MeshObject meshes[2];
    ASSERT_EQ(collectTexturedMeshes(model, meshes, 2), 1);
    EXPECT_EQ(meshes[0].faceCount, 1u);
    EXPECT_NE(meshes[0].faceData, nullptr);
}
