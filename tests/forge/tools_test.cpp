// The forge's shared procedural tools and binary writers.
#include "forge/common/canvas.h"
#include "forge/common/noise.h"
#include "forge/common/palette_build.h"
#include "forge/common/random.h"
#include "forge/common/shapes.h"
#include "forge/models/models.h"
#include "forge/paths/paths.h"

#include <gtest/gtest.h>

using namespace forge;

// Streams a and b share seed 42, so each value a yields must match b's; c, seeded 43, only has to
// differ from a once in the 1000 draws.
TEST(ForgeTools, RandomIsASeededStreamInItsRanges) {
    ForgeRandom a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const uint64_t x = a.next();
        EXPECT_EQ(x, b.next());
        differs = differs || x != c.next();
        const float u = a.unit();
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f);
        EXPECT_LT(a.below(7), 7u);
        // Making the same unit and below draws on b keeps it in step with a, so the next
        // comparison still checks the same position in both streams.
        b.unit(), b.below(7);
    }
    EXPECT_TRUE(differs);
}

TEST(ForgeTools, NoiseRepeatsWithItsPeriodAndStaysInRange) {
    for (float y : {0.0f, 0.375f, 3.5f, 7.875f})
        for (float x : {0.0f, 0.125f, 2.75f, 6.5f}) {
            // With a period of 8, moving x or y by any multiple of 8 (here +8 and -16) must give
            // exactly the same value, so the check is exact equality.
            EXPECT_EQ(gradientNoise(x, y, 7, 8), gradientNoise(x + 8, y - 16, 7, 8));
            EXPECT_EQ(valueNoise(x, y, 7, 8), valueNoise(x - 8, y + 8, 7, 8));
            // The period doubles with each octave, so the sum tiles at the first period too.
            EXPECT_EQ(fractalNoise(x, y, 7, 4, 8), fractalNoise(x + 8, y + 8, 7, 4, 8));
            const float v = valueNoise(x * 1.7f, y * 1.3f, 3);
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
        }
    EXPECT_EQ(gradientNoise(3.0f, 5.0f, 1), 0.0f); // zero on the lattice
    EXPECT_NE(gradientNoise(3.5f, 5.5f, 1), gradientNoise(3.5f, 5.5f, 2));
}

TEST(ForgeTools, CanvasQuantisesToRampIndicesWithAnEvenDither) {
    Canvas c(4, 4, 0.5f);
    Picture p(4, 4);
    // Without dither, the flat 0.5 canvas falls on step 1 of the 3 steps above base 10, giving
    // index 11 in every pixel.
    toIndices(c, p, 10, 3, false);
    for (uint8_t i : p.pixels)
        EXPECT_EQ(i, 11);
    // Halfway between two steps: the 4x4 ordered dither takes each step in 8 of 16 pixels.
    toIndices(c, p, 10, 2, true);
    int high = 0;
    for (uint8_t i : p.pixels)
        high += i == 11;
    EXPECT_EQ(high, 8);
}

TEST(ForgeTools, ShapesCoverInsideFadeAtTheEdgeAndClip) {
    Canvas c(16, 16);
    drawDisc(c, 8, 8, 4, 1.0f);
    EXPECT_EQ(c.at(8, 8), 1.0f);
    EXPECT_EQ(c.at(0, 0), 0.0f);
    EXPECT_GT(c.at(11, 7), 0.0f); // the edge pixel is partly covered
    EXPECT_LT(c.at(11, 7), 1.0f);
    drawLine(c, -10, 2, 30, 2, 2, 0.5f); // beyond both sides
    // Row 1 lies inside the width-2 line drawn along y 2, and the line's ends past both sides of
    // the canvas are clipped.
    EXPECT_FLOAT_EQ(c.at(0, 1), 0.5f);
    drawBox(c, 12, 12, 40, 40, 1.0f);
    EXPECT_EQ(c.at(15, 15), 1.0f);
    linearGradient(c, 0, 0, 0.0f, 16, 0, 1.0f);
    // The gradient runs from 0 at x 0 to 1 at x 16 and is sampled at pixel centres, so pixel 8
    // reads 8.5 / 16.
    EXPECT_FLOAT_EQ(c.at(8, 3), 8.5f / 16.0f);
}

TEST(ForgeTools, RampsRunThroughTheirStops) {
    Palette768 p{};
    setRamp(p, 10, 5, {{0, 0, 0}, {40, 20, 10}, {63, 63, 63}});
    // Index 3 lies halfway between the last two stops and rounds up: (40 + 63) / 2 = 51.5 gives
    // 52, 41.5 gives 42 and 36.5 gives 37.
    const uint8_t expected[5][3] = {
        {0, 0, 0}, {20, 10, 5}, {40, 20, 10}, {52, 42, 37}, {63, 63, 63}};
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(p[3 * (10 + i) + k], expected[i][k]) << i;
    EXPECT_EQ(p[3 * 9], 0); // nothing outside the ramp
    const Rgb red = hsv(0.0f, 1.0f, 1.0f);
    // A full saturation and value reach 63, the top of the palette's 0 to 63 channel range.
    EXPECT_EQ(red.r, 63.0f);
    EXPECT_EQ(red.g, 0.0f);
}

TEST(ForgeTools, ModelChunksAndPathKeysAreLaidOutLittleEndian) {
    ChunkWriter w;
    w.begin(0x4D4D);
    w.begin(0x3D3D);
    w.u16(0x1234);
    w.end();
    w.end();
    // Each chunk is a 2-byte id followed by a 4-byte length that counts its own 6-byte header, so
    // the inner chunk is 6 + 2 = 8 and the outer is 6 + 8 = 14.
    const std::vector<uint8_t> expected = {0x4D, 0x4D, 14, 0, 0, 0,    0x3D,
                                           0x3D, 8,    0,  0, 0, 0x34, 0x12};
    EXPECT_EQ(w.bytes(), expected);

    const std::vector<uint8_t> path = pathBytes({{1.0f, -2.0f, 0.5f, 300}});
    // After the 2-byte key count, each key holds three little-endian floats (1.0, -2.0, 0.5) and a
    // 2-byte frame.
    const std::vector<uint8_t> key = {1,    0, // one key
                                      0,    0, 0x80, 0x3F, 0,    0,    0,
                                      0xC0, 0, 0,    0,    0x3F, 0x2C, 0x01}; // frame 300
    EXPECT_EQ(path, key);
}
