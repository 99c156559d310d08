#include "assets/files.h"
#include "assets/palette.h"
#include "effects/fixed_track.h"
#include "effects/sala/sala.h"
#include "platform/ticks.h"
#include "render/raster.h"
#include "render/render_list.h"
#include "scene3d/track.h"
#include "support/random_guard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Black, white, two greys either side of 31.5, red, then colours far from all of them.
std::vector<uint8_t> designedPalette() {
    std::vector<uint8_t> p(768);
    const uint8_t named[5][3] = {{0, 0, 0}, {63, 63, 63}, {32, 32, 32}, {31, 31, 31}, {63, 0, 0}};
    for (int k = 0; k < 256; ++k)
        for (int c = 0; c < 3; ++c)
            p[3 * k + c] = k < 5 ? named[k][c] : uint8_t(c == 2 ? 63 : 0);
    return p;
}

} // namespace

// Row 0 is the colour nearest to white everywhere, row 255 the palette itself; row 128 of black
// is 0.5 x (0 - 63) + 63 = 31.5, which rounds to even: grey 32, not 31.
TEST(SalaFog, TableRowsAndHalfRounding) {
    const std::vector<uint8_t> palette = designedPalette();
    uint8_t* table = buildFogTable(palette.data(), 63.0f, 63.0f, 63.0f);
    for (int j = 0; j < 256; ++j)
        EXPECT_EQ(table[j], 1) << j;
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(table[255 * 256 + j], j) << j;
    EXPECT_EQ(table[128 * 256 + 0], 2);
    freeBlock(table);
}

// Level 2 x 0.5 x depth, halves to even, at most 255: cleared depth 1.0 is level 0 (white).
TEST(SalaFog, LevelFromDepth) {
    std::vector<uint8_t> table(65536);
    for (int i = 0; i < 65536; ++i)
        table[i] = uint8_t(i >> 8); // the level itself
    const std::vector<float> depth = {1.0f, 3.0f, 5.0f, 256.0f, 509.0f, 511.0f, 1e9f};
    for (auto fog : {applyFog, applyFogPlain}) {
        std::vector<uint8_t> colour(depth.size(), 9);
        fog(colour.data(), depth.data(), table.data(), int32_t(depth.size()));
        EXPECT_EQ(colour, (std::vector<uint8_t>{0, 2, 2, 128, 254, 255, 255}));
    }

    // Every quarter step of the levels against the plain rounding.
    std::vector<float> steps;
    for (int q = 0; q <= 4 * 520; ++q)
        steps.push_back(0.5f * float(q));
    std::vector<uint8_t> fogged(steps.size(), 0);
    applyFogPlain(fogged.data(), steps.data(), table.data(), int32_t(steps.size()));
    for (size_t k = 0; k < steps.size(); ++k) {
        const float plain = std::nearbyint(0.5f * steps[k]);
        EXPECT_EQ(fogged[k], plain > 255.0f ? 255 : int(plain)) << steps[k];
    }
}

// The sixteen-pixels-a-step fog against its plain twin, byte for byte: every colour column,
// the quarter steps and their neighbours, and what a depth buffer should never hold (negative,
// infinite, not a number), over a count that leaves a tail of single pixels.
TEST(SalaFog, FastMatchesPlain) {
    std::vector<uint8_t> table(65536);
    for (int i = 0; i < 65536; ++i)
        table[i] = uint8_t((i * 2654435761u) >> 24);
    std::vector<float> depth = {-1.0f, -0.0f, 1e30f, -1e30f, INFINITY, -INFINITY, NAN};
    for (int q = 0; q <= 4 * 520; ++q)
        for (float d : {0.5f * float(q), std::nextafter(0.5f * float(q), 0.0f),
                        std::nextafter(0.5f * float(q), 1e9f)})
            depth.push_back(d);
    depth.resize(depth.size() / 16 * 16 + 9);
    std::vector<uint8_t> colour(depth.size());
    for (size_t k = 0; k < colour.size(); ++k)
        colour[k] = uint8_t(k * 7 + k / 256);
    std::vector<uint8_t> fast = colour, plain = colour;
    applyFog(fast.data(), depth.data(), table.data(), int32_t(depth.size()));
    applyFogPlain(plain.data(), depth.data(), table.data(), int32_t(depth.size()));
    for (size_t k = 0; k < depth.size(); ++k)
        ASSERT_EQ(fast[k], plain[k]) << k << " depth " << depth[k];
}

TEST(SalaTextures, GroupNameTakesThePrefix) {
    struct Case {
        const char* group;
        bool found;
        std::string name;
    } cases[] = {{"T_ROCK.GIF", true, "s_ROCK.GIF"},
                 {"c_marbre.gif", true, "s_marbre.gif"},
                 {"ab", true, "s_"},
                 {"x", false, ""},
                 {"", false, ""}};
    for (const Case& c : cases) {
        char out[32] = {};
        EXPECT_EQ(salaTextureName(c.group, out, sizeof out), c.found) << c.group;
        EXPECT_EQ(std::string(out), c.name) << c.group;
    }
}

struct SalaSparks : ::testing::Test {
    RandomStateGuard random;
};

// A jet spark (vy 2.7) stays at or above the fountain for 91 updates and is reborn at the 92nd;
// a spray spark (vy 1.5) at the 69th. Reborn: at the fountain's height, age 0, velocity kept.
TEST_F(SalaSparks, LifeFromBirthToRebirth) {
    seedRandom(230);
    for (auto [index, updates] : {std::pair{0, 92}, {200, 69}}) {
        Spark s{};
        startSpark(s, index);
        EXPECT_EQ(s.y, 125.0f);
        EXPECT_LE(std::abs(s.x), 5.0f);
        const Spark born = s;
        int n = 0;
        do {
            int32_t one = 1;
            advanceSparks(&s, one);
            ++n;
        } while (s.age != 0.0f && n < 1000);
        EXPECT_EQ(n, updates) << index;
        EXPECT_EQ(s.y, 125.0f);
        EXPECT_EQ(s.vx, born.vx);
        EXPECT_EQ(s.vy, born.vy);
    }
}

// The first call moves nothing and shows two sparks; each call adds two, never above 400.
TEST_F(SalaSparks, CountGrowsByTwoUpTo400) {
    seedRandom(230);
    std::vector<Spark> sparks(kSparkLimit);
    for (int i = 0; i < kSparkLimit; ++i)
        startSpark(sparks[i], i);
    const std::vector<Spark> born = sparks;
    int32_t count = 0;
    advanceSparks(sparks.data(), count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(std::memcmp(sparks.data(), born.data(), sizeof(Spark) * kSparkLimit), 0);
    for (int call = 2; call <= 300; ++call) {
        advanceSparks(sparks.data(), count);
        ASSERT_EQ(count, call < 200 ? 2 * call : kSparkLimit) << call;
    }
}

// Row y reads from 320 y + (6 W[y mod 12]) / level: row 1 (W = 2) at level 1 starts 12 pixels
// on, row 4 (W = -5) at level 4 starts 7 pixels back (-30 / 4 truncated); rows 0 and 199 stay.
TEST(SalaWave, RowShifts) {
    std::vector<uint8_t> source(64000);
    for (int i = 0; i < 64000; ++i)
        source[i] = uint8_t(i * 7 + i / 320);
    struct Case {
        int level, row, shift;
    } cases[] = {{0, 1, 12}, {1, 1, 12}, {4, 4, -7}, {9, 4, -6}, {5, 11, 6}};
    for (const Case& c : cases) {
        std::vector<uint8_t> out(64000, 0xAB);
        wobbleCopy(source.data(), out.data(), c.level);
        EXPECT_EQ(std::memcmp(&out[320 * c.row], &source[320 * c.row + c.shift], 320), 0)
            << c.level << " " << c.row;
        EXPECT_EQ(out[0], 0xAB);
        EXPECT_EQ(out[320 * 199 + 319], 0xAB);
    }
}

// The ending on a scene with a designed palette and an overlay table that keeps the
// destination: the palette fades to black, and event 1 waves the blended picture for the
// first frames up to 500 ms of the tick source.
struct SalaEnding : ::testing::Test {
    Sala scene;
    std::vector<uint8_t> screen = std::vector<uint8_t>(64000, 0);
    uint8_t* savedScreen = ScreenBuffer8;
    float savedClock = ShowClock;
    bool savedVirtual = virtualTimeActive();

    static uint8_t* block(size_t n, uint8_t fill) {
        auto* b = static_cast<uint8_t*>(allocBlock(1, n));
        std::memset(b, fill, n);
        return b;
    }
    void SetUp() override {
        ScreenBuffer8 = screen.data();
        useVirtualTime(true);
        const std::vector<uint8_t> p = designedPalette();
        scene.palette = block(768, 0);
        std::memcpy(scene.palette, p.data(), 768);
        scene.buffers[0] = block(64000, 0);
        for (int i = 0; i < 64000; ++i)
            scene.buffers[0][i] = uint8_t(i % 251);
        scene.buffers[Sala::kRotated] = block(65536, 0);
        scene.buffers[Sala::kEnding] = block(65536, 0);
        scene.buffers[Sala::kOverlay] = block(65536, 0);
        for (int i = 0; i < 65536; ++i)
            scene.buffers[Sala::kOverlay][i] = uint8_t(i); // the destination pixel
    }
    void TearDown() override {
        destroy(scene);
        ScreenBuffer8 = savedScreen;
        ShowClock = savedClock;
        useVirtualTime(savedVirtual);
    }
    void frameAt(float t) {
        ShowClock = t;
        scene.drawFrame();
    }
};

TEST_F(SalaEnding, PaletteFadesToBlackAndEndsAt1100) {
    frameAt(1000.0f);
    EXPECT_EQ(DisplayPalette[1], 0xF8F8F8u); // level 255 of white: 62.75 truncated, times 4
    frameAt(1050.0f);
    // Level 255 - 127.5 = 127.5: white 63 becomes 31 (31.38 truncated), times 4 on screen.
    EXPECT_EQ(DisplayPalette[1], 0x7C7C7Cu);
    EXPECT_EQ(DisplayPalette[4], 0x7C0000u);
    frameAt(1100.0f);
    EXPECT_EQ(scene.finished.load(), 1);
}

TEST_F(SalaEnding, EventOneWavesTheBlendedPicture) {
    frameAt(1000.0f);
    EXPECT_EQ(std::memcmp(screen.data(), scene.buffers[0], 64000), 0); // blended onto itself
    scene.syncFlag = 1;
    frameAt(1001.0f);
    EXPECT_EQ(scene.wobbleActive, 1);
    const uint8_t* picture = scene.buffers[Sala::kEnding];
    EXPECT_EQ(std::memcmp(&screen[320], picture + 320 + 12, 320), 0); // level 1: row 1 by 12
    advanceVirtualTime(499);
    frameAt(1002.0f);
    EXPECT_EQ(scene.wobbleActive, 1);
    advanceVirtualTime(1);
    frameAt(1003.0f);
    EXPECT_EQ(scene.wobbleActive, 0); // the frame at 500 ms is the last wave frame
    frameAt(1004.0f);
    EXPECT_EQ(std::memcmp(screen.data(), picture, 64000), 0);
}

// A spark whose height after an update is exactly the fountain's, 125, is not reborn: only a
// height below 125 restarts it. At age 0 with vy 0 it stays at 125; at age 0.5 with vy 2.45 the
// fall 9.8 x 0.25 cancels the rise; just below, it is reborn.
TEST_F(SalaSparks, RebornOnlyBelowTheFountainNotAtIt) {
    seedRandom(230);
    struct Case {
        float y, vy, age;
        bool reborn;
    } cases[] = {{125, 0, 0, false}, {125, 2.45f, 0.5f, false}, {124.99f, 0, 0, true},
                 {125, 2.44f, 0.5f, true}};
    for (const Case& c : cases) {
        Spark s{3.5f, c.y, 4.5f, 1, c.vy, 1, c.age};
        int32_t one = 1;
        advanceSparks(&s, one);
        EXPECT_EQ(s.age == 0.0f, c.reborn) << c.y << " " << c.vy << " " << c.age;
        EXPECT_EQ(s.y, c.reborn ? 125.0f : c.y) << c.y << " " << c.vy;
        if (!c.reborn) {
            EXPECT_EQ(s.x, 3.5f + c.age); // moved by age x vx, not placed anew
        }
    }
}

// Every entry of the wave table W = (-3, 2, -2, 4, -5, 1, 2, -3, 4, 3, -1, 5): rows 1..24 at
// levels 1 and 3 start (6 W[y mod 12]) / level pixels on, truncated towards zero.
TEST(SalaWave, EveryWaveTableEntry) {
    const int W[12] = {-3, 2, -2, 4, -5, 1, 2, -3, 4, 3, -1, 5};
    std::vector<uint8_t> source(64000);
    for (int i = 0; i < 64000; ++i)
        source[size_t(i)] = uint8_t(i * 13 + i / 320 * 7);
    for (int level : {1, 3}) {
        std::vector<uint8_t> out(64000, 0);
        wobbleCopy(source.data(), out.data(), level);
        for (int y = 1; y <= 24; ++y) {
            const int shift = 6 * W[y % 12] / level; // C++ division truncates towards zero
            EXPECT_EQ(std::memcmp(&out[size_t(320 * y)], &source[size_t(320 * y + shift)], 320), 0)
                << "level " << level << " row " << y;
        }
    }
}

// The hall with one triangle for a tower whose track runs from x 0 at frame 0 to x 50 at frame
// 100, seen by a camera at the origin looking down +z (one key per camera track).
struct SalaHall : ::testing::Test {
    RandomStateGuard random;
    std::unique_ptr<Sala> scene = std::make_unique<Sala>();
    std::vector<uint8_t> screen = std::vector<uint8_t>(64000, 0);
    uint8_t* savedScreen = ScreenBuffer8;
    float savedClock = ShowClock;
    RasterState savedRaster = rasterState; // the scene binds its target

    static Track* oneKey(Vector3 value) {
        auto* t = new Track;
        TrackKey k;
        k.value = value;
        appendKey(*t, k);
        return t;
    }
    void SetUp() override {
        ScreenBuffer8 = screen.data();
        createRenderList(1 << 20, 4096, 4096);
        renderList.setFrustum(10, 1, 10000); // wide: the tower stays inside
        Sala& s = *scene;
        s.palette = static_cast<uint8_t*>(allocBlock(1, 768));
        const std::vector<uint8_t> p = designedPalette();
        std::memcpy(s.palette, p.data(), 768);
        s.fogTable = static_cast<uint8_t*>(allocBlock(1, 65536));
        for (int i = 0; i < 65536; ++i)
            s.fogTable[i] = uint8_t(i);
        s.buffers[0] = static_cast<uint8_t*>(allocBlock(1, 64000));
        s.cameraPosition = oneKey({0, 0, 0});
        s.cameraTarget = oneKey({0, 0, 5});
        s.cameraRoll = oneKey({0, 0, 0});
        s.target.initTarget(218.75f, 136.71875f, 160, 100, 320, 200, 1, 65536, s.buffers[0]);
        s.target.allocDepth(64000);
        s.target.bindTarget();
        MeshObject& t = s.tower;
        t.vertexCount = 3;
        t.vertices = new Vertex[3]{{-1, -1, 10}, {1, -1, 10}, {0, 1, 10}};
        t.faceCount = 1;
        t.faces = new Face[1]{{0, 1, 2}};
        allocFaceData(t, 28);
        boundingBox(3, t.vertices, t.boxMin, t.boxMax);
        t.positionTrack = new Track;
        for (uint16_t frame : {0, 100}) {
            TrackKey k;
            k.frame = frame;
            k.value = {frame / 2.0f, 0, 0};
            appendKey(*t.positionTrack, k);
        }
        setUpVectorSpline(*t.positionTrack);
    }
    void TearDown() override {
        destroy(*scene);
        destroyRenderList();
        rasterState = savedRaster;
        ScreenBuffer8 = savedScreen;
        ShowClock = savedClock;
    }
    // x of the tower's first corner in the frame's render list (camera space).
    float towerX(float t) {
        ShowClock = t;
        scene->camera = identityMatrix();
        renderList.beginFrame();
        scene->buildFrameList();
        for (int i = 0; i < renderList.faceCount(); ++i) {
            const FaceRecord& r = *renderList.faces[i];
            if ((r.attributes >> 16 & 0xFF) == ModePerspectiveDepth)
                return static_cast<const TriangleRecord&>(r).v[0].x;
        }
        return NAN;
    }
};

// Every start, a later one too (the scene entered again), begins the fountain as load started
// it: the sparks as born there, none shown yet.
TEST_F(SalaHall, EveryStartBeginsTheFountainAsLoadLeftIt) {
    for (int i = 0; i < kSparkLimit; ++i)
        startSpark(scene->sparksAtLoad[i], i);
    const auto asLoaded = [&] {
        return std::memcmp(scene->sparks, scene->sparksAtLoad, sizeof scene->sparks) == 0;
    };
    for (const char* when : {"first", "again"}) {
        scene->start();
        EXPECT_TRUE(asLoaded()) << when;
        EXPECT_EQ(scene->sparkCount, 0) << when;
        for (int k = 0; k < 30; ++k)
            towerX(float(k));
        EXPECT_FALSE(asLoaded()) << when;
        EXPECT_EQ(scene->sparkCount, 60) << when;
    }
}

// The tower stops where its track ends: beyond the last key it holds it (a repeating track
// would be back at frame 50).
TEST_F(SalaHall, TowerHoldsItsLastKey) {
    EXPECT_NEAR(towerX(60.0f), -1 + 30, 1e-4f);
    EXPECT_NEAR(towerX(100.0f), -1 + 50, 1e-4f);
    EXPECT_NEAR(towerX(150.0f), -1 + 50, 1e-4f);
    EXPECT_NEAR(towerX(900.0f), -1 + 50, 1e-4f);
}

// Over the first 32 frames the display palette fades in from black: level t x 7.96875, each
// component times level / 256, truncated (white 63 at t = 10 is 19, at t = 31 is 60.79: 60, where
// a level of t x 8 would give 61; at t = 31.9 it is 62; shown times 4).
TEST_F(SalaHall, FadeInFromBlackOverThe32FirstFrames) {
    const struct {
        float t;
        uint32_t white;
    } cases[] = {{0, 0},           {1, 0x040404},  {10, 0x4C4C4C},
                 {16, 0x7C7C7C},   {31, 0xF0F0F0}, {31.9f, 0xF8F8F8}};
    for (const auto& c : cases) {
        ShowClock = c.t;
        scene->drawFrame();
        EXPECT_EQ(DisplayPalette[1], c.white) << "t = " << c.t;
    }
    // From frame 32 on the hall leaves the display palette alone.
    std::memset(DisplayPalette, 0, sizeof DisplayPalette);
    ShowClock = 40;
    scene->drawFrame();
    EXPECT_EQ(DisplayPalette[1], 0u);
}

// The water: its tracks run at ten times the clock and repeat (its path ends at frame 200, so
// at frame 253 a held path would stand elsewhere), it is seen through the camera times its
// object matrix, and its faces keep only the winding that faces the camera (a.(b x c) >= 0 in
// camera space): of a triangle given both ways round, the face turned away is culled whichever
// way the camera sees it. Each kept face takes its own mapping record and is blended with the
// depth test and affine texture (0x1610000).
TEST_F(SalaHall, WaterRunsTenTimesFasterAndShowsOnlyItsFacesTurnedToTheCamera) {
    Sala& s = *scene;
    MeshObject& w = s.water;
    w.vertexCount = 3;
    w.vertices = new Vertex[3]{{-3, 0, -2}, {3, 0.5f, -1}, {0, -0.5f, 3}};
    w.faceCount = 2;
    w.faces = new Face[2]{{0, 1, 2}, {0, 2, 1}};
    allocFaceData(w, 28);
    boundingBox(3, w.vertices, w.boxMin, w.boxMax);
    w.positionTrack = curvedTrack({{0, {0, -2, 30}}, {100, {6, 1, 38}}, {200, {-4, 3, 26}}});
    w.rotationTrack = turnTrack(0.7f, {0.0f, 0.6f, 0.8f});
    renderList.setYScale(1.312f);
    ASSERT_GT(std::fabs(evalVector(w.positionTrack, 253, TrackMode::Repeat).x -
                        evalVector(w.positionTrack, 253, TrackMode::Hold).x),
              0.5f)
        << "the fixture tells a repeated path from a held one";
    const struct {
        float t;
        float pitch; // the camera looks at the water from above (+) or below (-)
    } cases[] = {{13.75f, 0.5f}, {13.75f, -0.5f}, {25.375f, 0.9f}, {25.375f, -0.9f}};
    for (const auto& c : cases) {
        ShowClock = c.t;
        Matrix34 cam = eulerMatrix(c.pitch, 0.3f, -0.2f);
        cam.m[0][3] = 1.5f, cam.m[1][3] = -2, cam.m[2][3] = 4;
        s.camera = cam;
        renderList.beginFrame();
        s.buildFrameList();
        const Matrix34 object = objectMatrixAt(int(10 * double(c.t)), w.positionTrack,
                                               w.rotationTrack, nullptr, TrackMode::Repeat);
        // Camera-space corners in double: camera . object . v, y times the list's 1.312.
        double corner[3][3];
        for (int v = 0; v < 3; ++v) {
            const double p[3] = {w.vertices[v].x, w.vertices[v].y, w.vertices[v].z};
            double o[3];
            for (int r = 0; r < 3; ++r)
                o[r] = object.m[r][0] * p[0] + object.m[r][1] * p[1] + object.m[r][2] * p[2] +
                       object.m[r][3];
            for (int r = 0; r < 3; ++r)
                corner[v][r] =
                    cam.m[r][0] * o[0] + cam.m[r][1] * o[1] + cam.m[r][2] * o[2] + cam.m[r][3];
            corner[v][1] *= 1.312;
        }
        const int faceCorners[2][3] = {{0, 1, 2}, {0, 2, 1}};
        int kept = -1;
        for (int f = 0; f < 2; ++f) {
            const double* a = corner[faceCorners[f][0]];
            const double* b = corner[faceCorners[f][1]];
            const double* d = corner[faceCorners[f][2]];
            const double triple = a[0] * (b[1] * d[2] - b[2] * d[1]) +
                                  a[1] * (b[2] * d[0] - b[0] * d[2]) +
                                  a[2] * (b[0] * d[1] - b[1] * d[0]);
            ASSERT_GT(std::fabs(triple), 1.0) << "the fixture sees the water at a slant";
            if (triple >= 0) kept = f;
        }
        int found = 0;
        for (int i = 0; i < renderList.faceCount(); ++i) {
            const FaceRecord& r = *renderList.faces[i];
            if (r.faceAttribute < uintptr_t(w.faceData) ||
                r.faceAttribute >= uintptr_t(w.faceData) + 56)
                continue;
            ++found;
            EXPECT_EQ(r.attributes, 0x1610000u) << c.t;
            EXPECT_EQ(r.faceAttribute, uintptr_t(w.faceData) + 28 * uintptr_t(kept))
                << "t " << c.t << " pitch " << c.pitch;
            const auto& tri = static_cast<const TriangleRecord&>(r);
            for (int v = 0; v < 3; ++v) {
                const double* want = corner[faceCorners[kept][v]];
                EXPECT_NEAR(tri.v[v].x, want[0], 1e-3 * (1 + std::fabs(want[0]))) << c.t;
                EXPECT_NEAR(tri.v[v].y, want[1], 1e-3 * (1 + std::fabs(want[1]))) << c.t;
                EXPECT_NEAR(tri.v[v].z, want[2], 1e-3 * (1 + std::fabs(want[2]))) << c.t;
            }
        }
        EXPECT_EQ(found, 1) << "t " << c.t << " pitch " << c.pitch;
    }
}
