#include "effects/common/rotozoom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int W = kRotozoomWidth, H = kRotozoomHeight;

std::vector<uint8_t> patterned(size_t size) {
    std::vector<uint8_t> p(size);
    for (size_t i = 0; i < size; ++i)
        p[i] = uint8_t((i * 37 + i / 251) % 251 + 1); // never 0
    return p;
}

Rotozoom record(uint8_t* dst, const std::vector<uint8_t>& src, float cu, float cv, float scale,
                float angle) {
    Rotozoom r;
    r.destination = dst;
    r.source = src.data();
    r.sourceSize = uint32_t(src.size());
    r.centreU = cu;
    r.centreV = cv;
    r.scale = scale;
    r.angle = angle;
    return r;
}

} // namespace

// The scale factor is 65535, so 256 source columns over 320 pixels is a step of 52428
// (truncated) and screen column x reads source column (52428 x) >> 16: column 5 reads 3.
TEST(Rotozoom, Variant256StepsAreTruncatedAndColumnFiveReadsThree) {
    const auto src = patterned(65536);
    std::vector<uint8_t> dst(64000, 0);
    Rotozoom r = record(dst.data(), src, 128.0f, 80.0f, 1.0f, 0.0f);
    rotozoom256Opaque(r);
    EXPECT_EQ(r.startU, 0);
    EXPECT_EQ(r.startV, 0);
    EXPECT_EQ(r.pixelStepU, 52428);
    EXPECT_EQ(r.pixelStepV, 0);
    EXPECT_EQ(r.rowStepU, 0);
    EXPECT_EQ(r.rowStepV, 52428);
    EXPECT_EQ(dst[5], src[3]);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int u = (52428 * x) >> 16, v = (52428 * y) >> 16;
            ASSERT_EQ(dst[y * W + x], src[v * 256 + u]) << x << "," << y;
        }
}

// The 320 variant rounds its steps to 65535: the picture appears shifted one pixel right and
// down, with column 0 and row 0 repeated.
TEST(Rotozoom, Variant320ShowsThePictureShiftedByOnePixel) {
    const auto src = patterned(64000);
    std::vector<uint8_t> dst(64000, 0);
    Rotozoom r = record(dst.data(), src, 160.0f, 100.0f, 1.0f, 0.0f);
    rotozoom320(r);
    EXPECT_EQ(r.startU, 0);
    EXPECT_EQ(r.startV, 0);
    EXPECT_EQ(r.pixelStepU, 65535);
    EXPECT_EQ(r.rowStepV, 65535);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int sx = x > 0 ? x - 1 : 0, sy = y > 0 ? y - 1 : 0;
            ASSERT_EQ(dst[y * W + x], src[sy * W + sx]) << x << "," << y;
        }
}

// Rows 200..204 of a 320-wide picture are flat indices 64000..65535 and beyond: past a 64000-byte
// picture they read 0, and past 65535 the index wraps to the top of the picture.
TEST(Rotozoom, Variant320ReadsZeroPastThePictureAndWrapsAt65536) {
    const std::vector<uint8_t> src(64000, 0x55);
    std::vector<uint8_t> dst(64000, 0xAA);
    Rotozoom r = record(dst.data(), src, 160.0f, 300.0f, 1.0f, 0.0f);
    rotozoom320(r);
    EXPECT_EQ(dst[0 * W + 100], 0x55); // v 199: the picture's last row
    EXPECT_EQ(dst[1 * W + 100], 0);    // v 200: index 64000 + u
    EXPECT_EQ(dst[5 * W + 256], 0);    // v 204, u 255: index 65535
    EXPECT_EQ(dst[5 * W + 257], 0x55); // v 204, u 256: index 65536 wraps to 0
}

struct WrapCase {
    const char* name;
    void (*draw)(Rotozoom&);
    size_t sourceSize;
    float centreU, centreV;
    uint32_t expectedIndex; // source index read by screen pixel (0, 0)
};

// Centres just below the corner's offset put the top-left pixel at u = v = -1.
TEST(Rotozoom, NegativeCoordinatesWrap) {
    const WrapCase cases[] = {
        {"256: u -1 is column 255", rotozoom256Opaque, 65536, 127.99f, 80.5f, 0 * 256 + 255},
        {"256: v -1 is row 255", rotozoom256, 65536, 128.5f, 79.99f, 255 * 256 + 0},
        {"320: index -1 is 65535", rotozoom320, 65536, 159.99f, 100.5f, 65535},
        {"512: index -513 is 261631", rotozoom512, 262144, 255.99f, 255.99f, 261631},
    };
    for (const WrapCase& c : cases) {
        const auto src = patterned(c.sourceSize);
        std::vector<uint8_t> dst(64000, 0);
        Rotozoom r = record(dst.data(), src, c.centreU, c.centreV, 1.0f, 0.0f);
        c.draw(r);
        EXPECT_EQ(dst[0], src[c.expectedIndex]) << c.name;
    }
}

// Scale 0 makes every step 0: the whole screen is the source pixel at the centre.
TEST(Rotozoom, ScaleZeroShowsTheCentrePixelEverywhere) {
    struct Case {
        void (*draw)(Rotozoom&);
        size_t size;
        uint32_t centreIndex; // of centre (10.5, 20.5)
    } cases[] = {{rotozoom256, 65536, 20 * 256 + 10},
                 {rotozoom256Opaque, 65536, 20 * 256 + 10},
                 {rotozoom320, 64000, 20 * 320 + 10},
                 {rotozoom512, 262144, 20 * 512 + 10}};
    for (const Case& c : cases) {
        const auto src = patterned(c.size);
        std::vector<uint8_t> dst(64000, 0);
        Rotozoom r = record(dst.data(), src, 10.5f, 20.5f, 0.0f, 33.0f);
        c.draw(r);
        EXPECT_EQ(r.pixelStepU | r.pixelStepV | r.rowStepU | r.rowStepV, 0);
        for (uint8_t p : dst)
            ASSERT_EQ(p, src[c.centreIndex]);
    }
}

TEST(Rotozoom, ColourZeroIsTransparentOnlyIn256And512) {
    struct Case {
        void (*draw)(Rotozoom&);
        size_t size;
        uint8_t expected;
    } cases[] = {{rotozoom256, 65536, 0xAA},
                 {rotozoom256Opaque, 65536, 0},
                 {rotozoom320, 65536, 0},
                 {rotozoom512, 262144, 0xAA}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> src(c.size, 0);
        std::vector<uint8_t> dst(64000, 0xAA);
        Rotozoom r = record(dst.data(), src, 100.0f, 100.0f, 1.3f, 17.0f);
        c.draw(r);
        for (uint8_t p : dst)
            ASSERT_EQ(p, c.expected);
    }
}

// Rounding of the six start and step values: towards zero for the 256 variants, to nearest
// with halves to even for 320 and 512; out-of-range values give INT32_MIN like the hardware.
TEST(Rotozoom, ConversionsRoundAsTheVariantsRequire) {
    struct Case {
        float value;
        int32_t truncated, rounded;
    } cases[] = {{2.5f, 2, 2},
                 {3.5f, 3, 4},
                 {-2.5f, -2, -2},
                 {-2.7f, -2, -3},
                 {65534.6f, 65534, 65535},
                 {3e9f, INT32_MIN, INT32_MIN}};
    for (const Case& c : cases) {
        EXPECT_EQ(truncateToInt32(c.value), c.truncated) << c.value;
        EXPECT_EQ(roundToInt32(c.value), c.rounded) << c.value;
    }
}

// Which way the picture turns: a mark 40 source pixels right of the centre shows right of the
// screen centre at 0 degrees and, as the angle grows, moves up (90), left (180) and down (270):
// a positive angle turns the picture counter-clockwise on the screen. A source unit is 1.25
// screen pixels both ways (256 columns over 320, 160 rows over 200), so 40 units are 50 pixels.
TEST(Rotozoom, PositiveAnglesTurnThePictureCounterClockwise) {
    std::vector<uint8_t> src(65536, 1);
    for (int v = 127; v <= 129; ++v)
        for (int u = 167; u <= 169; ++u)
            src[size_t(v * 256 + u)] = 2; // around (168, 128); the centre is (128, 128)
    const struct {
        float angle;
        double x, y; // where the mark's middle shows
    } cases[] = {{0.0f, 210, 100}, {90.0f, 160, 50}, {180.0f, 110, 100}, {270.0f, 160, 150}};
    for (const auto& c : cases) {
        std::vector<uint8_t> dst(64000, 0);
        Rotozoom r = record(dst.data(), src, 128.5f, 128.5f, 1.0f, c.angle);
        rotozoom256Opaque(r);
        double sumX = 0, sumY = 0;
        int count = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (dst[size_t(y * W + x)] == 2) {
                    sumX += x;
                    sumY += y;
                    ++count;
                }
        ASSERT_GT(count, 0) << c.angle;
        EXPECT_NEAR(sumX / count, c.x, 2.5) << c.angle;
        EXPECT_NEAR(sumY / count, c.y, 2.5) << c.angle;
    }
}
