#include "effects/common/grid_mapper.h"
#include "effects/grid_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int W = kGridScreenWidth, H = kGridScreenHeight;

GridNode& node(MapGrid& g, int r, int c) {
    return g.nodes[r * kGridColumns + c];
}

// Every node with the same texture coordinates and shade.
MapGrid flatGrid(float u, float v, float shade) {
    MapGrid g;
    for (GridNode& n : g.nodes) n = {0, 0, 0, u, v, shade};
    return g;
}

// Texel (row, column) holds its column, or its row.
std::vector<uint8_t> columnTexture() {
    std::vector<uint8_t> t(65536);
    for (int i = 0; i < 65536; ++i) t[i] = uint8_t(i & 255);
    return t;
}
std::vector<uint8_t> rowTexture() {
    std::vector<uint8_t> t(65536);
    for (int i = 0; i < 65536; ++i) t[i] = uint8_t(i >> 8);
    return t;
}

} // namespace

// Identity frame, eye on the axis, radius 2500: node (20, 0) looks along (160, 0, 128), so
// A = 25600, B = 0 and t = -sqrt(25600 x 2500²) / 25600 = -15.625, the wall point lies at
// (-2500, 0, -2000) behind the screen, and a quarter turn gives v = 65536 (+ V0).
TEST(GridMapper, CylinderNodeMeetsTheWallBehindTheScreen) {
    MapGrid g;
    castCylinder(g, {0, 0, 0}, identityMatrix(), 2500.0f, 100.0f, 7.0f, -0.008f);
    const GridNode& n = node(g, 20, 0);
    EXPECT_FLOAT_EQ(n.x, -2500.0f);
    EXPECT_FLOAT_EQ(n.y, 0.0f);
    EXPECT_FLOAT_EQ(n.z, -2000.0f);
    EXPECT_EQ(n.u, 2.56f * -2000.0f + 100.0f); // one texel per 100 units along the axis
    EXPECT_NEAR(n.v, 65536.0f + 7.0f, 0.02f);
    EXPECT_EQ(n.shade, 16.0f * 65535.0f); // |-0.008 x -2000| = 16

    // The two halves of the wall mirror each other: column 64 looks along (-160, 0, 128).
    EXPECT_FLOAT_EQ(node(g, 20, 64).x, 2500.0f);
    EXPECT_EQ(node(g, 20, 64).v, n.v);

    // The centre node looks along the axis itself: no hit, the eye point, shade clamped to 1.
    const GridNode& centre = node(g, 20, 32);
    EXPECT_EQ(centre.x, 0.0f);
    EXPECT_EQ(centre.z, 0.0f);
    EXPECT_EQ(centre.shade, 65535.0f);
}

TEST(GridMapper, CylinderShadeIsClampedTo255) {
    MapGrid g;
    castCylinder(g, {0, 0, 0}, identityMatrix(), 2500.0f, 0, 0, 1.0f); // |z| = 2000 at (20, 0)
    EXPECT_EQ(node(g, 20, 0).shade, 255.0f * 65535.0f);
}

// The sphere's texture offsets run on over every node, rows included: node n uses U0 + n dU.
TEST(GridMapper, SphereOffsetsRunAcrossRows) {
    MapGrid g;
    castSphere(g, {0, 0, 0}, identityMatrix(), 1000.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
    for (int n : {0, 1, 64, 65, 20 * 65, 2664}) {
        const GridNode& gn = g.nodes[n];
        EXPECT_EQ(gn.u, float(n) + 25.6f * gn.z) << "node " << n;
        EXPECT_NEAR(std::sqrt(gn.x * gn.x + gn.y * gn.y + gn.z * gn.z), 1000.0f, 0.05f);
    }
    // Mapping 2 measures the angle about the x axis; v follows x.
    castSphere(g, {0, 0, 0}, identityMatrix(), 1000.0f, 5.0f, 9.0f, 0.0f, 0.0f, 2);
    const GridNode& n = node(g, 20, 0);
    EXPECT_EQ(n.u, 5.0f + std::fabs(std::atan2(n.y, n.z)) * 41721.51f);
    EXPECT_EQ(n.v, 9.0f + 256.0f * n.x);
}

// The starting word and the steps are rounded to the nearest integer with halves to even:
// u0 = 253.5 gives 254 and a column step (N01.u - N00.u) x 0.2 = 0.5 gives 0, so the whole row
// stays in texel column 0; a step of 1.5 gives 2, so pixel 1 is at 258 (column 1).
TEST(GridMapper, BlockStartAndStepsRoundHalvesToEven) {
    const auto texture = columnTexture();
    std::vector<uint8_t> out(W * H);
    struct Case {
        float u00, u01;
        uint8_t columns[5];
    } cases[] = {
        {253.5f, 256.0f, {0, 0, 0, 0, 0}}, // step 0.5 -> 0
        {253.5f, 261.0f, {0, 1, 1, 1, 1}}, // step 1.5 -> 2: 254, 256, 258, ...
        {254.5f, 254.5f, {0, 0, 0, 0, 0}}, // start 254.5 -> 254
        {255.5f, 255.5f, {1, 1, 1, 1, 1}}, // start 255.5 -> 256
    };
    for (const Case& c : cases) {
        MapGrid g = flatGrid(0, 0, 0);
        node(g, 0, 0).u = c.u00;
        node(g, 0, 1).u = c.u01;
        node(g, 1, 0).u = c.u00;
        mapTexture(g, texture.data(), out.data());
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(out[k], c.columns[k]) << "u00 " << c.u00 << " u01 " << c.u01 << " k " << k;
    }
}

// Both coordinates wrap at 256 texels through the packed word, negative ones too, and with a
// negative v step every step that does not wrap v below zero carries 1/256 texel into u.
TEST(GridMapper, CoordinatesWrapAndTheVHalfCarriesIntoU) {
    const auto columns = columnTexture(), rows = rowTexture();
    std::vector<uint8_t> out(W * H);
    MapGrid g = flatGrid(-256.0f, -1.0f, 0); // u = -1 texel, v = -1/256 texel
    mapTexture(g, columns.data(), out.data());
    EXPECT_EQ(out[0], 255);
    mapTexture(g, rows.data(), out.data());
    EXPECT_EQ(out[0], 255);
    g = flatGrid(65536.0f * 3 + 512.0f, 256.0f * 259, 0); // far beyond one turn
    mapTexture(g, columns.data(), out.data());
    EXPECT_EQ(out[W * H - 1], 2);
    mapTexture(g, rows.data(), out.data());
    EXPECT_EQ(out[W * H - 1], 3);

    // u = 255/256 of column 0, v falling by 1/256 per pixel from 512: the first step carries.
    g = flatGrid(255.0f, 512.0f, 0);
    node(g, 0, 1).v = 512.0f - 5.0f;
    mapTexture(g, columns.data(), out.data());
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1);
}

// The block's left and right edges step down in single precision; each pixel row rounds its
// left value (halves to even) and its step across, and takes bits 16..23 as the level.
TEST(GridMapper, ShadeLevelsInterpolateAndRound) {
    std::vector<uint8_t> out(W * H);
    MapGrid g = flatGrid(0, 0, 0);
    node(g, 0, 1).shade = 5.0f * 65536.0f; // across: a level per pixel
    node(g, 1, 0).shade = 5.0f * 65536.0f; // down: a level per row
    node(g, 1, 1).shade = 10.0f * 65536.0f;
    writeShadeLevels(g, out.data());
    for (int l = 0; l < 5; ++l)
        for (int k = 0; k < 5; ++k) EXPECT_EQ(out[l * W + k], k + l) << l << "," << k;

    g = flatGrid(0, 0, 65535.5f); // rounds to 65536: level 1, where truncation would give 0
    writeShadeLevels(g, out.data());
    EXPECT_EQ(out[0], 1);

    // 255 x 65535 is level 254 at the node; only the centre is forced to 255, and stays so.
    g = flatGrid(0, 0, 255.0f * 65535.0f);
    writeShadeLevels(g, out.data());
    EXPECT_EQ(out[0], 254);
    EXPECT_EQ(out[100 * W + 160], 255);
    EXPECT_EQ(node(g, 20, 32).shade, 16711680.0f);
}

TEST(GridMapper, ShadeWithTableReadsLevelRowAndPixelColumn) {
    std::vector<uint8_t> table(65536), buffer(W * H, 9);
    for (int i = 0; i < 65536; ++i) table[i] = uint8_t((i >> 8) ^ (i & 255));
    MapGrid g = flatGrid(0, 0, 3.0f * 65536.0f);
    shadeWithTable(g, table.data(), buffer.data());
    EXPECT_EQ(buffer[0], 3 ^ 9);
    EXPECT_EQ(buffer[100 * W + 160], 255 ^ 9);
}

// The fast fills against their per-pixel twins on grids of every kind of value: large,
// negative, steep, and the casts' own.
TEST(GridMapper, FastFillsMatchPlainTwins) {
    std::mt19937 rng(23);
    std::vector<uint8_t> texture(65536), table(65536);
    for (auto* t : {&texture, &table})
        for (uint8_t& b : *t) b = uint8_t(rng());
    std::uniform_real_distribution<float> coord(-3.0e6f, 3.0e6f), local(-2000.0f, 2000.0f),
        shade(-1.0e6f, 2.0e7f);
    for (int trial = 0; trial < 24; ++trial) {
        MapGrid g;
        if (trial == 0) {
            Matrix34 m = identityMatrix();
            m.m[0][1] = 0.3f;
            castCylinder(g, {300, -200, 50}, m, 2500.0f, -5120.0f * 37, 1706.6666f * 37, -0.02f);
        } else if (trial == 1) {
            castSphere(g, {100, 40, 0}, identityMatrix(), 900.0f, 3.0f, -2.0f, 0.7f, -1.3f, 0);
        } else {
            const float base = coord(rng);
            for (GridNode& n : g.nodes)
                n = {0, 0, 0, base + local(rng) * (trial % 3 + 1), coord(rng), shade(rng)};
        }
        std::vector<uint8_t> fast(W * H), twin(W * H, 1);
        mapTexture(g, texture.data(), fast.data());
        plain::mapTexture(g, texture.data(), twin.data());
        ASSERT_EQ(0, std::memcmp(fast.data(), twin.data(), fast.size())) << "map " << trial;
        MapGrid g2 = g;
        shadeWithTable(g, table.data(), fast.data());
        plain::shadeWithTable(g2, table.data(), twin.data());
        ASSERT_EQ(0, std::memcmp(fast.data(), twin.data(), fast.size())) << "shade " << trial;
        writeShadeLevels(g, fast.data());
        plain::writeShadeLevels(g2, twin.data());
        ASSERT_EQ(0, std::memcmp(fast.data(), twin.data(), fast.size())) << "levels " << trial;
    }
}

namespace {

// A frame that turns and moves: the translation column enters every ray direction.
Matrix34 turnedFrame(float a, float b, float c, Vector3 move) {
    Matrix34 m = eulerMatrix(a, b, c);
    m.m[0][3] = move.x, m.m[1][3] = move.y, m.m[2][3] = move.z;
    return m;
}

Matrix34 movedIdentity(Vector3 move) {
    return turnedFrame(0, 0, 0, move);
}

} // namespace

// Every node of both casts against the double-precision reference (each ray cast on its own):
// the ray through the frame's rotation and translation, the nearer root, the misses, the
// texture constants and the direction of each angle, the sphere's running offsets, and the
// cylinder's shade clamp.
TEST(GridMapper, CastsFollowTheirFormulasNodeByNode) {
    struct Case {
        const char* name;
        bool sphere;
        gridref::CastInput in;
    };
    const Case cases[] = {
        {"cylinder, turned and moved frame", false,
         {{300, -200, 50}, turnedFrame(0.3f, -0.5f, 1.1f, {40, -25, 7}), 2500, -5120.0f * 37,
          1706.6666f * 37, -0.02f}},
        {"cylinder, eye outside: misses keep the eye", false,
         {{0, 3000, 100}, turnedFrame(1.2f, 0.2f, -0.4f, {-10, 30, 2}), 2500, 77, -91, 0.5f}},
        {"cylinder, moved identity, shade clamped", false,
         {{-400, 900, -30}, movedIdentity({30, -60, 5}), 2000, 0, 12345, -1.0f}},
        {"sphere mapping 0", true,
         {{100, 40, 0}, turnedFrame(0.7f, -0.3f, 0.5f, {12, -8, 20}), 900, 3, -2, 0, 0.7f, -1.3f,
          0}},
        {"sphere mapping 2", true,
         {{-150, 220, 0}, turnedFrame(-0.6f, 0.9f, 0.25f, {-5, 15, -9}), 600, 1000, -5000, 0,
          -2.5f, 11.0f, 2}},
        {"sphere, eye outside", true,
         {{0, 1000, 0}, turnedFrame(0.1f, 0.2f, 0.3f, {0, 0, 40}), 800, 0, 0, 0, 1.5f, 0.25f, 0}},
    };
    for (const Case& c : cases) {
        MapGrid g;
        for (GridNode& n : g.nodes)
            n.shade = -1234.0f; // the sphere leaves the shade alone
        const gridref::CastInput& in = c.in;
        if (c.sphere)
            castSphere(g, in.eye, in.frame, in.radius, in.u0, in.v0, in.du, in.dv, in.mapping);
        else
            castCylinder(g, in.eye, in.frame, in.radius, in.u0, in.v0, in.shadeFactor);
        EXPECT_EQ(gridref::compareCast(g, in, c.sphere, !c.sphere), "") << c.name;
        if (c.sphere) {
            EXPECT_EQ(g.nodes[1000].shade, -1234.0f) << c.name;
        }
    }
}

// Every pixel of the three fills against the reference worked out pixel by pixel, on grids
// whose nodes all differ (a cast through a turned frame, and values scattered over a wide
// range, shades negative and beyond level 255 included), with a texture and a table that are
// not symmetric.
TEST(GridMapper, FillsFollowTheirFormulasPixelByPixel) {
    const std::vector<uint8_t> texture = gridref::unevenTable(1), table = gridref::unevenTable(2);
    std::mt19937 rng(35);
    std::uniform_real_distribution<float> spread(-1.0f, 1.0f);
    for (int trial = 0; trial < 3; ++trial) {
        MapGrid g;
        castCylinder(g, {300, -200, 50}, turnedFrame(0.3f, -0.5f, 1.1f, {40, -25, 7}), 2500,
                     -5120.0f * 37, 1706.6666f * 37, -0.02f);
        if (trial > 0)
            for (GridNode& n : g.nodes) {
                const float reach = trial == 1 ? 3000.0f : 300000.0f;
                n.u += reach * spread(rng);
                n.v += reach * spread(rng);
                n.shade = trial == 1 ? 8.0e6f + 8.0e6f * spread(rng) : 3.0e7f * spread(rng);
            }
        std::vector<uint8_t> texels(W * H), levels(W * H), shaded(W * H);
        for (int i = 0; i < W * H; ++i)
            shaded[size_t(i)] = uint8_t(i * 37 + i / 320);
        const std::vector<uint8_t> before = shaded;
        mapTexture(g, texture.data(), texels.data());
        MapGrid g2 = g, g3 = g;
        writeShadeLevels(g2, levels.data());
        shadeWithTable(g3, table.data(), shaded.data());
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const size_t p = size_t(y * W + x);
                const uint8_t level = gridref::levelAt(g, x, y);
                ASSERT_EQ(texels[p], gridref::texelAt(g, texture.data(), x, y))
                    << "texel " << x << "," << y << " trial " << trial;
                ASSERT_EQ(levels[p], level) << "level " << x << "," << y << " trial " << trial;
                ASSERT_EQ(shaded[p], table[256 * level + before[p]])
                    << "shaded " << x << "," << y << " trial " << trial;
            }
    }
}
