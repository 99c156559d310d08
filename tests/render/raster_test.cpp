#include "render/raster.h"
#include "render/raster_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

struct Member {
    const char* name;
    Rasterizer fast;
    Rasterizer plain;
    bool perspective;
};

const Member kMembers[] = {
    {"fillFlat", fillFlat, plain::fillFlat, false},
    {"fillFlat16", fillFlat16, plain::fillFlat, false}, // fillFlat itself without AVX-512
    {"fillBlend", fillBlend, plain::fillBlend, false},
    {"mapAffine", mapAffine, plain::mapAffine, false},
    {"mapAffineDepth", mapAffineDepth, plain::mapAffineDepth, false},
    {"mapAffineDepthBlend", mapAffineDepthBlend, plain::mapAffineDepthBlend, false},
    {"mapPerspective16", mapPerspective16, plain::mapPerspective16, true},
    {"mapPerspective16Depth", mapPerspective16Depth, plain::mapPerspective16Depth, true},
    {"mapPerspective16DepthBlend", mapPerspective16DepthBlend, plain::mapPerspective16DepthBlend,
     true},
    {"mapPerspective8", mapPerspective8, plain::mapPerspective8, true},
};

// A vertex at screen (x, y), depth z, texels (u, v), in the member's format.
ScreenVertex at(const Member& m, float x, float y, float z = 0.01f, float u = 0.0f,
                float v = 0.0f) {
    return m.perspective ? ScreenVertex{x, y, z, u * z, v * z} : ScreenVertex{x, y, z, u, v};
}

class Raster : public RasterFixture {};

} // namespace

// (0,0), (4,0), (0,4): rows 0..3, row 0 covers columns 0..3 and row 3 column 0 only; nothing
// on x = 4 or y = 4. Every member covers the same pixels.
TEST_F(Raster, CoverageOfTheWorkedTriangleIsTheSameForEveryMember) {
    const char* expected[5] = {"####....", "###.....", "##......", "#.......", "........"};
    for (const Member& m : kMembers) {
        bind(8, 8);
        incrementingTable();
        m.fast(at(m, 0, 0), at(m, 4, 0), at(m, 0, 4));
        for (int y = 0; y < 5; ++y)
            EXPECT_EQ(coverage(y), expected[y]) << m.name << " row " << y;
    }
}

TEST_F(Raster, TrianglesWithoutRowsOrAreaDrawNothing) {
    for (const Member& m : kMembers) {
        bind(8, 8);
        incrementingTable();
        m.fast(at(m, 0, 0.5f), at(m, 6, 0.5f), at(m, 3, 0.9f)); // ceil(0.5) = ceil(0.9) = 1
        m.fast(at(m, 0, 0), at(m, 6, 6), at(m, 3, 3));          // collinear
        EXPECT_EQ(touched(), 0) << m.name;
    }
}

// A sliver from (30, 0) through (20, 5) to (30 - 2 a, 10): den = (x1 - x2)(y0 - y2) -
// (x0 - x2)(y1 - y2) = 100 - 10 a, twice its signed area. A textured member draws nothing when
// ceil(den) is 0, that is -1 < den <= 0 (at -0.5 the flat fill's spans are empty as well); at
// den 0.5 and 0.01 it draws the pixels the flat fill draws, one a row.
TEST_F(Raster, SliverAreaDecidesByTheCeilingOfTheDenominator) {
    struct Case {
        float a;        // half the width of the base
        float den;      // as the formula gives it
        bool textured;  // the textured members draw
    } cases[] = {{9.95f, 0.5f, true}, {10.05f, -0.5f, false}, {9.999f, 0.01f, true}};
    for (const Case& c : cases) {
        for (const Member& m : kMembers) {
            bind(40, 12);
            incrementingTable();
            const ScreenVertex v0 = at(m, 30, 0), v1 = at(m, 20, 5), v2 = at(m, 30 - 2 * c.a, 10);
            const float den = (v1.x - v2.x) * (v0.y - v2.y) - (v0.x - v2.x) * (v1.y - v2.y);
            ASSERT_NEAR(den, c.den, 1e-3f);
            m.fast(v0, v1, v2);
            const std::vector<uint8_t> drawn = colour;
            bind(40, 12);
            fillFlat(v0, v1, v2); // no area test
            const int flatPixels = touched();
            bool same = true;
            for (size_t i = 0; i < colour.size(); ++i)
                same = same && (colour[i] != 0) == (drawn[i] != 0);
            const bool flat = m.fast == fillFlat || m.fast == fillFlat16 || m.fast == fillBlend;
            if (c.textured) {
                EXPECT_GT(flatPixels, 0) << "den " << c.den;
            }
            if (flat || c.textured) {
                EXPECT_TRUE(same) << m.name << " den " << c.den;
            } else {
                EXPECT_TRUE(std::all_of(drawn.begin(), drawn.end(), [](uint8_t p) { return !p; }))
                    << m.name << " den " << c.den;
            }
        }
    }
}

// Fractional vertices, u = 4x + 2y + 0.5 and 1/z = 0.01 + 0.0005x + 0.0002y over the screen
// (affine in x and y, so exact at every pixel centre): row 5 of the affine depth mapper reads
// texel 4j + 10 at column j, which needs the edge's prestep to row 5 and the span's prestep to
// the first pixel centre; the depth buffer holds 65536/z of the pixel.
TEST_F(Raster, FractionalTriangleRowOfTexelsAndDepths) {
    bind(64, 32);
    columnTexture(); // texel (u, v) = u
    auto vertex = [](float x, float y) {
        return ScreenVertex{x, y, 0.01f + 0.0005f * x + 0.0002f * y, 4 * x + 2 * y + 0.5f,
                            3 * y + 0.25f};
    };
    const float x0 = 1.3f, y0 = 0.6f, x1 = 37.8f, y1 = 3.4f, x2 = 4.7f, y2 = 20.2f;
    mapAffineDepth(vertex(x0, y0), vertex(x1, y1), vertex(x2, y2));
    const int row = 5;
    // Row 5 runs from the edge V0-V2 to the edge V1-V2.
    const double left = x0 + (row - y0) * (x2 - x0) / (y2 - y0);
    const double right = x1 + (row - y1) * (x2 - x1) / (y2 - y1);
    const int start = int(std::ceil(left)), end = int(std::ceil(right));
    ASSERT_GT(end - start, 20);
    for (int j = 0; j < 64; ++j) {
        const size_t i = size_t(row * 64 + j);
        if (j < start || j >= end) {
            EXPECT_EQ(colour[i], 0) << j;
            continue;
        }
        EXPECT_EQ(colour[i], (4 * j + 2 * row) & 255) << j;
        EXPECT_NEAR(depth[i], 65536 * (0.01 + 0.0005 * j + 0.0002 * row), 0.01) << j;
    }
}

// A perspective span of 45 pixels is two runs of 16 and a last run of 13. 1/z and u/z are
// affine over the screen, so at every pixel 65536/z is known; the depth values step on by d_z
// from each run's start, the last run's too (not from the right edge's value), and each run's
// first pixel reads the texel of the true u there.
TEST_F(Raster, PerspectiveDepthRunsAndTheLastRunsDepth) {
    bind(64, 40);
    columnTexture();
    auto iz = [](double x, double y) { return 0.01 + 0.0005 * x + 0.0002 * y; };
    auto uz = [](double x, double) { return 0.02 * x + 0.3; };
    auto vertex = [&](float x, float y) {
        return ScreenVertex{x, y, float(iz(x, y)), float(uz(x, y)), 0.0f};
    };
    const float x0 = 0.4f, y0 = 0.3f, x1 = 61.6f, y1 = 4.8f, x2 = 0.9f, y2 = 38.1f;
    mapPerspective16Depth(vertex(x0, y0), vertex(x1, y1), vertex(x2, y2));
    const int row = 6;
    const double left = x0 + (row - y0) * (x2 - x0) / (y2 - y0);
    const double right = x1 + (row - y1) * (x2 - x1) / (y2 - y1);
    const int start = int(std::ceil(left)), end = int(std::ceil(right));
    ASSERT_GT(end - start, 32);
    ASSERT_NE((end - start) % 16, 0);
    for (int k = 0; start + k < end; ++k) {
        const int j = start + k;
        const size_t i = size_t(row * 64 + j);
        EXPECT_NEAR(depth[i], 65536 * iz(j, row), 0.02) << "pixel " << k;
        if (k % 16 == 0) {
            EXPECT_EQ(colour[i], int(std::floor(uz(j, row) / iz(j, row))) & 255) << "pixel " << k;
        }
    }
    EXPECT_EQ(depth[size_t(row * 64 + end)], 0.0f);
}

// Two triangles sharing an edge write each pixel once: the left/top rule on shared edges.
TEST_F(Raster, TrianglesSharingAnEdgeWriteEachPixelOnce) {
    bind(32, 32);
    incrementingTable(); // table[c][p] = p + 1
    const ScreenVertex a{1.3f, 0.7f, 0, 0, 0}, b{29.6f, 3.2f, 0, 0, 0}, c{25.1f, 30.4f, 0, 0, 0},
        d{2.2f, 27.9f, 0, 0, 0};
    fillBlend(a, b, c);
    fillBlend(a, c, d);
    int covered = 0;
    for (uint8_t p : colour) {
        ASSERT_LE(p, 1);
        covered += p;
    }
    EXPECT_GT(covered, 600);
}

// A span of exactly 16 pixels is one last run whose step comes from recip[15] = 65535 / 15:
// u goes 0..30 in 15 steps of ceil(30 x 4369) = 131070, just under 2.0, so pixel k reads
// texel 2k - 1. A span of 17 pixels is one full run (step 32 x 4096 = 131072, pixel k reads 2k)
// and a last run of one pixel at u = 32. The mapper of runs of 8 has the same boundary at 8 and
// 9 pixels: 8 is one last run stepped by ceil(14 x 65535 / 7) = 131070, 9 one full run of
// exact steps (16 x 8192) and a last pixel.
TEST_F(Raster, PerspectiveLastRunUsesTheReciprocalTable) {
    struct Case {
        const char* name;
        Rasterizer draw;
        float size;
        std::vector<int> row0;
    } cases[] = {
        {"mapPerspective16", mapPerspective16, 16,
         {0, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29}},
        {"mapPerspective16", mapPerspective16, 17,
         {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32}},
        {"mapPerspective8", mapPerspective8, 8, {0, 1, 3, 5, 7, 9, 11, 13}},
        {"mapPerspective8", mapPerspective8, 9, {0, 2, 4, 6, 8, 10, 12, 14, 16}},
    };
    for (const Case& k : cases) {
        bind(64, 32);
        columnTexture(); // texel (u, v) = u
        const ScreenVertex a{0, 0, 1, 0, 0}, b{k.size, 0, 1, 2 * k.size, 0}, c{0, k.size, 1, 0, 0};
        k.draw(a, b, c);
        std::vector<int> row0(colour.begin(), colour.begin() + int(k.size));
        EXPECT_EQ(row0, k.row0) << k.name << " " << k.size;
    }
}

// u from 0 to 512 across the face shows the texture twice: 255.99 wraps to 0.
TEST_F(Raster, TextureCoordinatesWrapEvery256Texels) {
    bind(320, 8);
    columnTexture();
    mapAffine({0, 0, 0, 0, 0}, {256, 0, 0, 512, 0}, {0, 8, 0, 0, 0});
    for (int x = 0; x < 128; ++x)
        ASSERT_EQ(colour[x], colour[x + 128]) << x;
    EXPECT_EQ(colour[127], 254);
    EXPECT_EQ(colour[128], 0);
}

// Coplanar faces drawn in sequence with a depth mode: the second loses where depths are equal.
TEST_F(Raster, DepthTestIsStrict) {
    for (Rasterizer r : {mapAffineDepth, mapPerspective16Depth}) {
        bind(16, 16);
        fillTexture(7);
        const ScreenVertex a{0, 0, 0.5f, 0, 0}, b{12, 1, 0.5f, 0, 0}, c{2, 13, 0.5f, 0, 0};
        r(a, b, c);
        fillTexture(9);
        r(a, b, c);
        EXPECT_EQ(count(7), touched());
        EXPECT_EQ(count(9), 0);
    }
}

// The strict depth test where the fast members take their other paths: spans that end in the
// buffer's last pixels (no room for a whole group of four there) and spans that cross the
// buffer's left or right side (a column check per pixel). The same triangle drawn twice, with
// the same depths, leaves the first texture everywhere; a blend member's table would show the
// second texel. One depth everywhere, so every pixel's value is exactly the vertices'.
TEST_F(Raster, DepthTestIsStrictAtTheBufferEndAndAcrossItsSides) {
    const struct {
        const char* where;
        float x[3], y[3];
    } cases[] = {{"bottom-right corner", {4.5f, 16.0f, 16.0f}, {13.0f, 3.2f, 13.0f}},
                 {"across the left side", {-6.0f, 9.0f, -3.0f}, {1.0f, 6.0f, 14.0f}},
                 {"across the right side", {7.0f, 23.0f, 19.0f}, {2.0f, 8.0f, 15.0f}}};
    for (const Member& m : kMembers) {
        const bool depthMember = m.fast == mapAffineDepth || m.fast == mapAffineDepthBlend ||
                                 m.fast == mapPerspective16Depth ||
                                 m.fast == mapPerspective16DepthBlend;
        if (!depthMember) continue;
        for (const auto& c : cases) {
            bind(16, 13);
            for (int i = 0; i < 65536; ++i)
                table[size_t(i)] = uint8_t(i & 255); // the texel, whatever the old pixel
            ScreenVertex v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = at(m, c.x[k], c.y[k], 0.25f, 3.0f * float(k), 5.0f * float(k));
            fillTexture(7);
            m.fast(v[0], v[1], v[2]);
            const int drawn = touched();
            ASSERT_GT(drawn, 8) << m.name << " " << c.where;
            fillTexture(9);
            m.fast(v[0], v[1], v[2]);
            EXPECT_EQ(count(7), drawn) << m.name << " " << c.where;
            EXPECT_EQ(count(9), 0) << m.name << " " << c.where;
        }
    }
}

// A needle whose long edge stands at x = L from row 0 to row 10, its middle vertex at (M, 5):
// twice its signed area, (x2 - x0)(y1 - y0) - (x1 - x0)(y2 - y0), is -10 (M - L). Its side is the
// ceiling of that: at -0.4 the side is 0, the long edge is taken as the right boundary and every
// row's span is empty, though the needle does cover column 10 (and a textured member finds it
// degenerate); at -1.2 the long edge is on the left and column 10 is drawn; at +0.4, the middle
// vertex left of the long edge, the long edge is on the right and column 10 is drawn too.
TEST_F(Raster, NeedleTakesItsLongEdgeSideFromTheCeilingOfItsArea) {
    const struct {
        float longX, middleX;
        bool draws;
    } cases[] = {{9.98f, 10.02f, false}, {9.98f, 10.1f, true}, {10.02f, 9.98f, true}};
    for (const Member& m : kMembers)
        for (const auto& c : cases) {
            bind(20, 12);
            incrementingTable();
            m.fast(at(m, c.longX, 0), at(m, c.middleX, 5), at(m, c.longX, 10));
            const int drawn = touched();
            if (c.draws) {
                EXPECT_GT(drawn, 0) << m.name << " middle " << c.middleX;
                for (int y = 0; y < 12; ++y)
                    for (int x = 0; x < 20; ++x) {
                        if (x != 10) {
                            EXPECT_EQ(colour[size_t(y * 20 + x)], 0) << m.name << " " << x;
                        }
                    }
            } else {
                EXPECT_EQ(drawn, 0) << m.name << " middle " << c.middleX;
            }
        }
}

// The face colour selects the row of fillBlend's table; the textured blends use the old pixel.
TEST_F(Raster, BlendTableArgumentOrder) {
    bind(16, 16);
    distinctTable(); // table[r][c] = (r * 7 + c * 3) & 255
    std::fill(colour.begin(), colour.end(), uint8_t(5));
    rasterState.currentColour = 11;
    fillBlend({0, 0, 0, 0, 0}, {8, 0, 0, 0, 0}, {0, 8, 0, 0, 0});
    EXPECT_EQ(colour[0], (11 * 7 + 5 * 3) & 255);

    for (Rasterizer r : {mapAffineDepthBlend, mapPerspective16DepthBlend}) {
        bind(16, 16);
        distinctTable();
        std::fill(colour.begin(), colour.end(), uint8_t(5));
        fillTexture(11);
        r({0, 0, 1, 0, 0}, {8, 0, 1, 0, 0}, {0, 8, 1, 0, 0});
        EXPECT_EQ(colour[0], (5 * 7 + 11 * 3) & 255);
    }
}

// The flat fill writes exactly the span, whatever its length and alignment: the short spans,
// the byte / word / dword split, the overlapping 16-byte stores, and the masked and overlapping
// 64-byte stores of spans up to 200 pixels.
TEST_F(Raster, FlatSpanWritesExactlyItsColumns) {
    for (const Rasterizer fill : {fillFlat, fillFlat16})
        for (int start = 0; start < 16; ++start)
            for (int n = 1; n <= 200; ++n) {
                bind(224, 4);
                rasterState.currentColour = 0xC3;
                fill({float(start), 0, 0, 0, 0}, {float(start + n), 0, 0, 0, 0},
                     {float(start), 1, 0, 0, 0});
                for (int x = 0; x < 224; ++x)
                    ASSERT_EQ(colour[x], x >= start && x < start + n ? 0xC3 : 0)
                        << start << " " << n << " " << x
                        << (fill == fillFlat16 ? " fillFlat16" : "");
            }
}

// Vertices that round a pixel (or many) outside the buffer: nothing outside it is written, and
// the pixels inside are those a larger buffer gets.
TEST_F(Raster, NothingIsWrittenOutsideTheBuffer) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-6.0f, 22.0f), near(0.01f, 1.0f),
        tex(-300.0f, 300.0f);
    for (const Member& m : kMembers)
        for (int trial = 0; trial < 200; ++trial) {
            ScreenVertex v[3];
            for (ScreenVertex& p : v)
                p = at(m, coord(rng), coord(rng), near(rng), tex(rng), tex(rng));
            GuardedTarget small(16, 16), large(64, 64);
            small.draw(m.fast, v);
            large.draw(m.fast, v);
            ASSERT_TRUE(small.guardsIntact()) << m.name << " trial " << trial;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    ASSERT_EQ(small.pixel(x, y), large.pixel(x, y)) << m.name << " " << trial;
        }
}

TEST_F(Raster, NonFiniteOrFarCoordinatesDrawNothing) {
    const float bad[] = {NAN, INFINITY, -INFINITY, 1e9f};
    for (const Member& m : kMembers)
        for (float f : bad) {
            bind(16, 16);
            incrementingTable();
            m.fast(at(m, 0, 0), at(m, f, 2), at(m, 3, 9));
            m.fast(at(m, 0, 0), at(m, 8, f), at(m, 3, 9));
            EXPECT_EQ(touched(), 0) << m.name << " " << f;
        }
}

// Each fast member against its plain twin on thousands of random triangles at 320x200, some
// crossing the buffer's sides, drawn over each other so the depth and blend paths see old
// pixels; and on a 17x13 buffer, where many spans end in the last pixels of the buffer.
TEST_F(Raster, FastMembersMatchTheirPlainTwins) {
    bind(1, 1);
    std::mt19937 noise(99);
    for (uint8_t& t : texture)
        t = uint8_t(noise() % 255 + 1);
    distinctTable();
    struct Size {
        int w, h, triangles;
    };
    for (const Size size : {Size{320, 200, 3000}, Size{17, 13, 600}})
        for (const Member& m : kMembers) {
            std::mt19937 rng(1234);
            std::uniform_real_distribution<float> x(-20.0f, float(size.w + 20)),
                y(-20.0f, float(size.h + 20)), z(0.002f, 0.5f), t(-400.0f, 700.0f),
                across(1.0f, 60.0f);
            TwinTargets twins(size.w, size.h);
            for (int i = 0; i < size.triangles; ++i) {
                ScreenVertex v[3];
                const float cx = x(rng), cy = y(rng);
                const float s = i % 3 == 0 ? across(rng) * 5 : across(rng);
                for (ScreenVertex& p : v) {
                    std::uniform_real_distribution<float> off(-s, s);
                    p = at(m, cx + off(rng), cy + off(rng), z(rng), t(rng), t(rng));
                }
                rasterState.currentColour = uint8_t(i);
                twins.draw(m.fast, m.plain, v);
            }
            twins.expectSame(m.name);
        }
}
