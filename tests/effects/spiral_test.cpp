#include "assets/data_source.h"
#include "assets/files.h"
#include "assets/palette.h"
#include "core/random.h"
#include "effects/grid_reference.h"
#include "effects/spiral/spiral.h"
#include "fixed_track.h"
#include "platform/ticks.h"
#include "render/raster.h"
#include "render/render_list.h"
#include "scene3d/scene3d.h"
#include "scene3d/track.h"
#include "support/random_guard.h"
#include "support/scratch.h"
#include "view_expect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

void expectMatrix(const Matrix34& m, const float (&want)[3][4], const char* what) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(m.m[r][c], want[r][c]) << what << " [" << r << "][" << c << "]";
}

// A path straight along +z, 0.4 units a frame, keys at 0 and 5000.
Track* straightPath() {
    auto* track = new Track;
    TrackKey key;
    key.frame = 0;
    key.value = {0, 0, 0};
    appendKey(*track, key);
    key.frame = 5000;
    key.value = {0, 0, 2000};
    appendKey(*track, key);
    setUpVectorSpline(*track);
    return track;
}

} // namespace

// Rows are columns divided by the row's own squared length; the translation is
// -(new row . old translation); a zero row gives the identity.
TEST(SpiralMath, RigidInverse) {
    struct Case {
        const char* what;
        Matrix34 m;
        float want[3][4];
    } cases[] = {
        // A quarter turn about z, then a move by (1, 2, 3): its inverse turns back after -t.
        {"turn and move",
         {{{0, -1, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 3}}},
         {{0, 1, 0, -2}, {-1, 0, 0, 1}, {0, 0, 1, -3}}},
        // Row 0 of squared length 4: column 0 (2, 0, 0) / 4.
        {"stretched row", {{{2, 0, 0, 4}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
         {{0.5f, 0, 0, -2}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
        {"zero row", {{{1, 2, 3, 4}, {0, 0, 0, 5}, {7, 8, 9, 6}}},
         {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
    };
    for (Case& c : cases) {
        rigidInverse(c.m);
        expectMatrix(c.m, c.want, c.what);
    }
}

// The six triangles between the older ring O and the newer N, corner by corner.
TEST(SpiralTrough, SegmentTriangleOrder) {
    Vector3 o[4], n[4];
    for (int k = 0; k < 4; ++k) {
        o[k] = {float(k), 0, 0};
        n[k] = {float(k), 1, 0};
    }
    float slot[kSegmentFloats];
    writeSegment(slot, o, n);
    // Corner as (ring, point): ring 0 older, 1 newer.
    const int want[18][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 0}, {0, 1}, {1, 1},
                             {0, 1}, {0, 2}, {1, 1}, {1, 1}, {0, 2}, {1, 2},
                             {0, 2}, {0, 3}, {1, 2}, {1, 2}, {0, 3}, {1, 3}};
    for (int c = 0; c < 18; ++c) {
        EXPECT_EQ(slot[3 * c], float(want[c][1])) << c;
        EXPECT_EQ(slot[3 * c + 1], float(want[c][0])) << c;
        EXPECT_EQ(slot[3 * c + 2], 0.0f) << c;
    }
}

// R is the screen diagonal in single precision; the centre is 0; angles truncate towards zero
// and wrap by AND 255 (a small negative angle is 255).
TEST(SpiralTunnel, LookupWorkedValues) {
    EXPECT_EQ(std::sqrt(142400.0f), 377.3592529296875f);
    EXPECT_EQ(400.0f - std::sqrt(142400.0f), 22.6407470703125f);
    std::vector<uint16_t> lookup(kTunnelPixels, 0xFFFF);
    buildTunnelLookup(lookup.data());
    struct Case {
        int x, y, depth, angle;
    } cases[] = {
        {160, 100, 0, 0},    // c = 0
        {161, 100, 0, 0},    // c = 0.79, within 1
        {160, 101, 0, 0},    // c = 1 exactly
        {0, 0, 224, 45},     // c = 161.245: 256 c / (c + 22.64) = 224.5; atan(0.626) 45.6
        {160, 0, 208, 127},  // c = 100: 208.7; atan(201) x 256/pi = 127.6
        {200, 100, 149, 255}, // atan(-0.5 / 39.5) gives -1.03, truncated -1
        {100, 150, 192, 201}, // -55.x truncated to -55
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookup[320 * c.y + c.x], 256 * c.depth + c.angle) << c.x << "," << c.y;
}

// A cell gains pattern >> 1 while it holds 64 or less; the cells wrap round the 64 KiB map.
TEST(SpiralTunnel, StampCapsAt64) {
    std::vector<uint8_t> map(65536, 0);
    const uint32_t centre = 12 * 256 + 22; // pattern (2, 2) of a stamp at column 20, row 10
    for (uint8_t before : {0, 63, 64, 65, 200}) {
        std::fill(map.begin(), map.end(), 0);
        map[centre] = before;
        stampSpark(map.data(), 20, 10);
        EXPECT_EQ(map[centre], before <= 64 ? before + 11 : before) << int(before);
        EXPECT_EQ(map[10 * 256 + 20], 1); // 2 >> 1
    }
    std::fill(map.begin(), map.end(), 0);
    stampSpark(map.data(), 254, 255); // rows 255..259, columns 254..258
    EXPECT_EQ(map[255 * 256 + 254], 1);
    EXPECT_EQ(map[(259 * 256 + 258) & 0xFFFF], 8); // pattern (4, 4) = 16
}

// The depth offset a moves the texture one row (256 entries) per unit; from a = 4 on,
// a >> 2 sparks are stamped at (r2 mod 256, a + r1 mod 16).
TEST(SpiralTunnel, TextureSlidesOneRowPerUnit) {
    RandomStateGuard guard;
    SparkTunnel tunnel;
    std::vector<uint8_t> map(65536);
    std::vector<uint16_t> lookup(kTunnelPixels);
    for (int i = 0; i < 65536; ++i)
        map[i] = uint8_t((i * 37) ^ (i >> 8));
    buildTunnelLookup(lookup.data());
    tunnel.sparkMap = map.data();
    tunnel.tunnelLookup = lookup.data();
    std::vector<uint8_t> dst(kTunnelPixels);
    for (int32_t a : {0, 1, 2, 3}) {
        const uint32_t stateBefore = RandomState;
        drawTunnel(tunnel, a, dst.data());
        EXPECT_EQ(RandomState, stateBefore) << "no spark below a = 4";
        for (int i = 0; i < kTunnelPixels; i += 97)
            ASSERT_EQ(dst[i], 255 - map[(lookup[i] + 65536 - 256 * a) & 0xFFFF]) << a << " " << i;
    }

    seedRandom(230);
    const int32_t r1 = showRandom(), r2 = showRandom();
    std::vector<uint8_t> want = map;
    stampSpark(want.data(), r2 % 256, 4 + r1 % 16);
    seedRandom(230);
    drawTunnel(tunnel, 4, dst.data());
    EXPECT_EQ(map, want);
    EXPECT_EQ(dst[0], 255 - want[(lookup[0] + 65536 - 1024) & 0xFFFF]);
}

namespace {

// A scene without files: a straight path, no setting, no textures, colour 7 for every entry
// of colourTable, tables that keep the destination pixel, and the global render list.
struct SpiralFrame : ::testing::Test {
    std::unique_ptr<Spiral> scene = std::make_unique<Spiral>();
    std::vector<uint8_t> screen = std::vector<uint8_t>(64000, 0);
    uint8_t* savedScreen = ScreenBuffer8;
    float savedClock = ShowClock, savedDrawn = lastDrawnClock;
    bool savedVirtual = virtualTimeActive();

    static uint8_t* block(size_t n, uint8_t fill) {
        auto* b = static_cast<uint8_t*>(allocBlock(1, n));
        std::memset(b, fill, n);
        return b;
    }
    void SetUp() override {
        ScreenBuffer8 = screen.data();
        useVirtualTime(true);
        createRenderList(1 << 18, 4096, 64);
        Spiral& s = *scene;
        s.palette = block(768, 0);
        std::memset(s.palette + 3 * 7, 63, 3); // colour 7 white, the rest black
        s.buffers[0] = block(64000, 0);
        s.buffers[Spiral::kMixTable] = block(65536, 0);
        s.buffers[Spiral::kOverlayTable] = block(65536, 0);
        for (int i = 0; i < 65536; ++i)
            s.buffers[Spiral::kOverlayTable][i] = s.buffers[Spiral::kMixTable][i] = uint8_t(i);
        for (uint32_t& c : s.colourTable)
            c = 7;
        s.pathTrack = straightPath();
        for (SpriteEntry& e : s.sprites)
            e.track = straightPath();
        s.tunnel.sparkMap = block(65536, 0);
        s.tunnel.tunnelLookup = static_cast<uint16_t*>(allocBlock(2, kTunnelPixels));
        buildTunnelLookup(s.tunnel.tunnelLookup);
        s.start();
    }
    void TearDown() override {
        destroy(*scene);
        destroyRenderList();
        ScreenBuffer8 = savedScreen;
        ShowClock = savedClock;
        lastDrawnClock = savedDrawn;
        useVirtualTime(savedVirtual);
    }
    void frameAt(float t) {
        ShowClock = t;
        scene->drawFrame();
        lastDrawnClock = t;
    }
    bool frameIsBlack() const {
        const uint8_t* p = scene->buffers[0];
        return std::all_of(p, p + 64000, [](uint8_t v) { return v == 0; });
    }
    const float* slot(int n) const { return scene->segmentSlots + n * kSegmentFloats; }
};

} // namespace

// start builds segments 0..31 into slots 0..31; then each 10 clock units one more segment,
// segment n into slot n mod 32. Its newer ring stands where the path was at 10 n (the ring's
// frame looks from there to the path at 10 n + 10).
TEST_F(SpiralFrame, SegmentLandsInSlotNModulo32) {
    EXPECT_EQ(scene->builtCount, 32.0f);
    EXPECT_FLOAT_EQ(slot(31)[53], 0.4f * 310); // N3 of segment 31: z of the path at 310
    const std::vector<float> slot1(slot(1), slot(1) + kSegmentFloats);
    frameAt(11.0f); // due 11: segment 32 into slot 0, the clock of the segments at 10
    EXPECT_EQ(scene->builtCount, 33.0f);
    EXPECT_EQ(scene->segmentClock, 10.0f);
    EXPECT_FLOAT_EQ(slot(0)[53], 0.4f * 320);
    EXPECT_EQ(std::vector<float>(slot(1), slot(1) + kSegmentFloats), slot1);
    frameAt(35.0f); // due 25: two more, slots 1 and 2; the clock at 35 - 5
    EXPECT_EQ(scene->builtCount, 35.0f);
    EXPECT_EQ(scene->segmentClock, 30.0f);
    EXPECT_FLOAT_EQ(slot(2)[53], 0.4f * 340);
}

// Event 0 triggers look -1: four flash frames towards white (levels 255, 185, 115, 45: black
// shows as 0, 17, 34, 51 of 63), then the look changes and the palette comes back; no trough
// is drawn until a later trigger brings one.
TEST_F(SpiralFrame, EventZeroHidesTheTroughUntilALaterTrigger) {
    frameAt(1.0f);
    EXPECT_FALSE(frameIsBlack()); // look 0: the trough in colour 7
    scene->trigger(-1);
    const uint32_t flash[4] = {0x000000, 0x444444, 0x888888, 0xCCCCCC};
    for (int k = 0; k < 4; ++k) {
        frameAt(2.0f + float(k));
        EXPECT_EQ(DisplayPalette[0], flash[k]) << k;
        EXPECT_EQ(scene->figureMode, 0) << k;
    }
    frameAt(6.0f);
    EXPECT_EQ(scene->figureMode, -1);
    EXPECT_EQ(DisplayPalette[0], 0u);
    EXPECT_TRUE(frameIsBlack());
    frameAt(40.0f);
    EXPECT_TRUE(frameIsBlack());
    scene->trigger(0); // event 1: look 0 after its own flash
    for (int k = 0; k < 5; ++k)
        frameAt(41.0f + float(k));
    EXPECT_EQ(scene->figureMode, 0);
    EXPECT_FALSE(frameIsBlack());
}

// Every window is open strictly between its bounds.
TEST_F(SpiralFrame, RingWindowBoundsAreExclusive) {
    const struct {
        float t;
        int rings;
    } cases[] = {{300, 0},  {300.5f, 1}, {500, 1},  {501, 2},  {1299, 3}, {1300, 2},
                 {1400, 2}, {1401, 3},   {2400, 4}, {3099, 2}, {3100, 1}, {3299, 1}, {3300, 0}};
    for (const auto& c : cases) {
        renderList.beginFrame();
        EXPECT_EQ(scene->placeRings(c.t), c.rings) << c.t;
    }
}

// An echo cued before the tunnel phase keeps turning the 3D picture it was cued on, and ends
// after 30 units of 35 ms.
TEST_F(SpiralFrame, EchoStartedBeforeTheTunnelKeepsItsSource) {
    scene->syncFlag = 1;
    frameAt(3390.0f);
    EXPECT_EQ(scene->transitionActive, 1);
    EXPECT_EQ(scene->transitionView.source, scene->buffers[0]);
    advanceVirtualTime(500);
    frameAt(3410.0f);
    EXPECT_EQ(scene->transitionUnits, 14);
    EXPECT_EQ(scene->transitionView.source, scene->buffers[0]);
    EXPECT_EQ(scene->transitionView.destination, scene->buffers[Spiral::kTurned]);
    advanceVirtualTime(600); // 1100 ms: unit 31 ends the echo
    frameAt(3420.0f);
    EXPECT_EQ(scene->transitionActive, 0);
    frameAt(3430.0f);
    EXPECT_EQ(std::memcmp(screen.data(), scene->buffers[Spiral::kTunnel], 64000), 0);
}

// The palette fades to white from 3800 and the scene ends itself at 3928.
TEST_F(SpiralFrame, FadesToWhiteAndEndsAt3928) {
    frameAt(3850.0f); // level 256 - 100: black becomes 63 - 63 x 156 / 256 = 24.6
    EXPECT_EQ(DisplayPalette[0], 0x606060u);
    EXPECT_EQ(scene->finished.load(), 0);
    frameAt(3928.0f);
    EXPECT_EQ(scene->finished.load(), 1);
}

namespace {

// A path that curves through several keys, for the rings.
Track* curvedPath() {
    return curvedTrack({{0, {0, 0, 0}},
                        {800, {300, -120, 900}},
                        {1600, {-200, 250, 1700}},
                        {2400, {150, 40, 2600}},
                        {3200, {-80, -300, 3300}}});
}

// A small ring of two faces; the second torus differs in its vertices.
void setTorus(MeshObject& m, float size) {
    m.release();
    m.vertexCount = 4;
    m.vertices = new Vertex[4]{{size, 0, 0}, {0, 0, size}, {-size, 0.5f, 0}, {0, -0.5f, -size}};
    m.faceCount = 2;
    m.faces = new Face[2]{{0, 1, 3}, {0, 3, 1}}; // both windings: a culling word keeps one
}

Matrix34 turnedCamera() {
    Matrix34 m = eulerMatrix(0.2f, -0.4f, 0.9f);
    m.m[0][3] = 12, m.m[1][3] = -7, m.m[2][3] = 20000; // every ring ahead
    return m;
}

// a · b in double precision.
void product(const double a[3][4], const double b[3][4], double out[3][4]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            out[r][c] = c == 3 ? a[r][3] : 0.0;
            for (int k = 0; k < 3; ++k)
                out[r][c] += a[r][k] * b[k][c];
        }
}

void toDouble(const Matrix34& m, double out[3][4]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = m.m[r][c];
}

} // namespace

// Each open window adds its torus through camera x frame x Rx(pi/2) x diag(sx, sy, sz), the
// frame looking from the path at k + A to the path at k + A + 2 (k = trunc((t - T) / 2)) with
// the window's roll, each face's colour from colourTable (step 4) and the window's attribute
// word. The windows' table: start T, lead A, roll per clock unit, torus, sx = sy, sz and word.
TEST_F(SpiralFrame, EachRingWindowPlacesItsTorusWithItsOwnValues) {
    Spiral& s = *scene;
    delete s.pathTrack;
    s.pathTrack = curvedPath();
    setTorus(s.torus01, 400);
    setTorus(s.torus02, 250);
    renderList.setFrustum(100, 1, 1.0e6f);
    renderList.setYScale(1.312f);
    s.camera = turnedCamera();
    struct Window {
        double start, ahead, roll;
        int torus, scale; // scale 0: size alone; 1..3: s1..s3, sz = size x s
        double size;
        uint32_t word;
    };
    const Window windows[8] = {
        {300, 500, 3, 1, 0, 0.04, 0x1300000},   {500, 700, 3, 1, 0, 0.06, 0x500000},
        {700, 900, -3, 1, 0, 0.04, 0x1300000},  {1400, 1600, -2, 2, 1, 2, 0x500000},
        {1500, 1700, 2, 2, 2, 2, 0x1300000},    {1900, 2100, -2, 2, 1, 3, 0x500000},
        {2100, 2300, 2, 2, 2, 4, 0x500000},     {2300, 2500, -2, 2, 3, 5, 0x500000},
    };
    const double rad = gridref::kPi / 180;
    for (float t : {400.0f, 1250.5f, 1450.0f, 2350.0f, 2999.0f}) {
        const double sv[4] = {0, 0.018 * std::sin(t * rad) + 0.04,
                              0.02 * std::sin((t - 400) * rad) + 0.04,
                              0.02 * std::sin((t - 800) * rad) + 0.04};
        renderList.beginFrame();
        s.placeRings(t);
        int record = 0, opened = 0;
        for (const Window& w : windows) {
            if (!(t > w.start && t < w.start + 1000)) continue;
            ++opened;
            const int k = int((t - w.start) * 0.5);
            Matrix34 frame = lookAt(evalVector(s.pathTrack, k + int(w.ahead), TrackMode::Repeat),
                                    evalVector(s.pathTrack, k + int(w.ahead) + 2, TrackMode::Repeat),
                                    float(w.roll * t));
            rigidInverse(frame);
            const double sx = w.scale == 0 ? w.size : sv[w.scale];
            const double sz = w.scale == 0 ? w.size : w.size * sv[w.scale];
            const double turn[3][4] = {{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}};
            const double scale[3][4] = {{sx, 0, 0, 0}, {0, sx, 0, 0}, {0, 0, sz, 0}};
            double cam[3][4], fr[3][4], a[3][4], b[3][4], m[3][4];
            toDouble(s.camera, cam);
            toDouble(frame, fr);
            product(cam, fr, a);
            product(a, turn, b);
            product(b, scale, m);
            const MeshObject& torus = w.torus == 1 ? s.torus01 : s.torus02;
            int stored = 0;
            for (uint32_t f = 0; f < torus.faceCount; ++f) {
                ASSERT_LT(record, renderList.faceCount()) << "t " << t << " window " << w.start;
                const auto* rec = reinterpret_cast<const TriangleRecord*>(renderList.faces[record]);
                const uint16_t corners[3] = {torus.faces[f].a, torus.faces[f].b, torus.faces[f].c};
                bool same = true;
                for (int v = 0; v < 3; ++v) {
                    const Vertex p = torus.vertices[corners[v]];
                    const double want[3] = {
                        m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                        (m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3]) * 1.312,
                        m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
                    const float got[3] = {rec->v[v].x, rec->v[v].y, rec->v[v].z};
                    for (int c = 0; c < 3; ++c)
                        same = same && std::fabs(got[c] - want[c]) <= 0.02 + 1e-6 * std::fabs(want[c]);
                }
                if (!same) {
                    // Only a culling word may leave a face out.
                    EXPECT_NE(w.word & 0x3000000, 0u) << "t " << t << " window " << w.start
                                                      << " face " << f << " record " << record;
                    continue;
                }
                EXPECT_EQ(rec->attributes, w.word) << "t " << t << " window " << w.start;
                EXPECT_EQ(rec->faceAttribute, reinterpret_cast<uintptr_t>(s.colourTable) + 4 * f);
                ++record, ++stored;
            }
            EXPECT_GT(stored, 0) << "t " << t << " window " << w.start;
        }
        EXPECT_EQ(record, renderList.faceCount()) << "t " << t;
        EXPECT_GT(opened, 0);
    }
}

// The four looks of the trough, as the list receives them from a camera that sees all of it:
// 0 every triangle of the 32 slots in order, flat (0xA00000); 1 the same blended (0xA10000);
// 2 the first triangle of every slot, then the second, and so on (a stride of one slot),
// blended, the stride back to 12 bytes after; 3 for each even slot its six triangles in colour
// 128 through the mix table (0x500000), then the next slot's six from the start of
// colourTable (0xA00000); -1 nothing. Colours run on along colourTable, 4 bytes a face.
TEST_F(SpiralFrame, EachLookAddsItsTrianglesInItsOrderWithItsWordsAndColours) {
    Spiral& s = *scene;
    Matrix34 cam = identityMatrix();
    cam.m[2][3] = 50; // the trough lies 50 to 178 ahead
    const auto table = reinterpret_cast<uintptr_t>(s.colourTable);
    struct Expected {
        int slot, triangle;
        uint32_t word;
        uintptr_t colour;
    };
    for (int look : {-1, 0, 1, 2, 3}) {
        std::vector<Expected> want;
        if (look == 0 || look == 1)
            for (int n = 0; n < 192; ++n)
                want.push_back({n / 6, n % 6, look ? 0xA10000u : 0xA00000u, table + 4 * n});
        if (look == 2)
            for (int n = 0; n < 192; ++n)
                want.push_back({n % 32, n / 32, 0xA10000u, table + 4 * n});
        if (look == 3)
            for (int m = 0; m < 16; ++m) {
                for (int k = 0; k < 6; ++k)
                    want.push_back({2 * m, k, 0x500000u, 128});
                for (int k = 0; k < 6; ++k)
                    want.push_back({2 * m + 1, k, 0xA00000u, table + 4 * k});
            }
        s.figureMode = look;
        renderList.beginFrame();
        renderList.setCamera(cam);
        s.drawTrough();
        EXPECT_EQ(renderList.vertexStride, 12) << look;
        ASSERT_EQ(renderList.faceCount(), int(want.size())) << "look " << look;
        for (size_t n = 0; n < want.size(); ++n) {
            const auto* rec = reinterpret_cast<const TriangleRecord*>(renderList.faces[n]);
            const Expected& e = want[n];
            EXPECT_EQ(rec->attributes, e.word) << "look " << look << " face " << n;
            EXPECT_EQ(rec->faceAttribute, e.colour) << "look " << look << " face " << n;
            const float* corner = slot(e.slot) + 9 * e.triangle;
            for (int v = 0; v < 3; ++v) {
                ASSERT_FLOAT_EQ(rec->v[v].x, corner[3 * v]) << "look " << look << " face " << n;
                ASSERT_FLOAT_EQ(rec->v[v].z, corner[3 * v + 2] + 50) << look << " face " << n;
            }
        }
    }
}

// The white fade starts at 3800 with level 256 - 2 (t - 3800): black shows as
// trunc(63 - 63 x level / 256); before 3800 the palette is left alone.
TEST_F(SpiralFrame, WhiteFadeStartsAt3800) {
    const struct {
        float t;
        uint32_t black; // DisplayPalette[0]
    } cases[] = {{3500.0f, 0x123456}, {3799.5f, 0x123456}, {3800.0f, 0x000000},
                 {3850.0f, 0x606060}, {3900.0f, 0xC4C4C4}, {3927.5f, 0xF8F8F8}};
    for (const auto& c : cases) {
        std::fill(std::begin(DisplayPalette), std::end(DisplayPalette), 0x123456u);
        frameAt(c.t);
        EXPECT_EQ(DisplayPalette[0], c.black) << c.t;
        EXPECT_EQ(scene->finished.load(), 0) << c.t;
    }
}

namespace {

// Spiral loaded from the forged data build (skipped without it).
struct SpiralLoaded : ::testing::Test {
    std::unique_ptr<Spiral> scene = std::make_unique<Spiral>();
    RandomStateGuard guard;

    void SetUp() override {
        const std::filesystem::path data = dataBuildDir() / "velmora.dat";
        if (!std::filesystem::exists(data)) GTEST_SKIP() << "no data build (" << data << ")";
        dataSource.open(data.c_str(), "", 1);
        seedRandom(230);
        scene->load();
    }
    void TearDown() override {
        destroy(*scene);
        dataSource.close();
    }
};

} // namespace

// load draws one number of the show's generator per colourTable entry and takes entry r mod 32
// of the 32-step gradient from near white (60, 60, 63) to black over the palette; the sprites
// take slots 4 to 7, size 94 and kind 2; "Terra" maps every face from slot 0, "Terra01" from 1.
TEST_F(SpiralLoaded, LoadBuildsTheColourTableSpritesAndSetting) {
    Spiral& s = *scene;
    uint8_t* g = gradientIndices(0, 0, 0, 60, 60, 63, s.palette, 32);
    // The gradient runs from the light end to the dark end.
    const uint8_t* first = s.palette + 3 * g[0];
    const uint8_t* last = s.palette + 3 * g[31];
    EXPECT_GT(first[0] + first[1] + first[2], 150);
    EXPECT_LT(last[0] + last[1] + last[2], 20);
    seedRandom(230);
    for (int n = 0; n < kColourEntries; ++n)
        ASSERT_EQ(s.colourTable[n], g[showRandom() % 32]) << n;
    freeBlock(g);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.sprites[i].desc.slot, 4 + i);
        EXPECT_EQ(s.sprites[i].desc.size, 94.0f);
        EXPECT_EQ(s.sprites[i].desc.kind, 2);
        EXPECT_NE(s.sprites[i].track, nullptr);
    }
    for (auto [mesh, material] : {std::pair{&s.terra, 0u}, {&s.terra01, 1u}}) {
        ASSERT_GT(mesh->faceCount, 0u);
        for (uint32_t f = 0; f < mesh->faceCount; ++f) {
            FaceMapping m;
            std::memcpy(&m, mesh->faceData + 28 * f, 28);
            ASSERT_EQ(m.material, material) << f;
        }
    }
    EXPECT_GT(s.torus01.faceCount, 0u);
    EXPECT_GT(s.torus02.faceCount, 0u);
}

// Every cell of the 5x5 spark pattern, halved, lands at (row + p, column + q) of an empty map;
// nothing else is touched.
TEST(SpiralTunnel, StampLaysTheWholeHalvedPattern) {
    const int pattern[5][5] = {{2, 5, 10, 14, 16},
                               {5, 8, 13, 15, 18},
                               {10, 13, 23, 20, 23},
                               {5, 8, 13, 15, 18},
                               {2, 5, 10, 14, 16}};
    std::vector<uint8_t> map(65536, 0), want(65536, 0);
    for (int p = 0; p < 5; ++p)
        for (int q = 0; q < 5; ++q)
            want[size_t((40 + p) * 256 + 100 + q)] = uint8_t(pattern[p][q] / 2);
    stampSpark(map.data(), 100, 40);
    for (int p = 0; p < 5; ++p)
        for (int q = 0; q < 5; ++q)
            EXPECT_EQ(map[size_t((40 + p) * 256 + 100 + q)], want[size_t((40 + p) * 256 + 100 + q)])
                << p << "," << q;
    EXPECT_EQ(map, want);
}

namespace {

// Spiral frames that can show the camera, the glints and the echo: the camera's path and each
// glint's own track curve through several keys (the glints' tracks differ from one another and
// from the camera's), the glints' wobble angles start apart, every glint image has its own
// texel, the overlay table's entries differ by position and the mix table keeps the picture.
struct SpiralGlints : SpiralFrame {
    static constexpr int kGlintTexel = 5; // glint i's image is all texel 5 + i
    std::vector<uint8_t> images[4];

    void SetUp() override {
        SpiralFrame::SetUp();
        Spiral& s = *scene;
        delete s.pathTrack;
        s.pathTrack = curvedPath();
        for (int i = 0; i < 4; ++i) {
            delete s.sprites[i].track;
            const float d = 6.0f * float(i + 1);
            s.sprites[i].track = curvedTrack({{0, {d, -d, 3 * d}},
                                              {700, {260 - d, -100 + 2 * d, 820}},
                                              {1500, {-170 + d, 230, 1610 + d}},
                                              {2300, {140, 30 - d, 2510}},
                                              {3400, {-60, -280, 3350 + d}}});
            images[i].assign(64 * 64, uint8_t(kGlintTexel + i));
            s.sprites[i].desc = {4 + i, 94.0f, 2}; // as load makes them
            s.target.setTexture(4 + i, images[i].data(), 64, 64, 264);
        }
        const std::vector<uint8_t> overlay = gridref::unevenTable(9);
        std::memcpy(s.buffers[Spiral::kOverlayTable], overlay.data(), 65536);
    }
    // The camera of clock t: from the path at trunc(t) towards the path at
    // trunc((sin a + 5) x 10 + t), a = t x (pi/4) / 360 radians, rolled by
    // sin(t x (2 pi / 30) / 360) x 360 degrees.
    Matrix34 cameraAt(double t) const {
        const double a = t * (gridref::kPi / 4) / 360;
        const double roll = std::sin(t * (2 * gridref::kPi / 30) / 360) * 360;
        return lookAt(
            evalVector(scene->pathTrack, int(t), TrackMode::Repeat),
            evalVector(scene->pathTrack, int((std::sin(a) + 5) * 10 + t), TrackMode::Repeat),
            float(roll));
    }
};

} // namespace

// Each frame the camera stands on the path at trunc(t) and looks ahead along it; then the
// glints: glint i (lead L = 90, 70, 50, 30, amplitude a = 10, 15, 20, 25, angles (w3, w2),
// (w1, w0), (w4, w5), (w1, w5)) at its own track's trunc(t + L), moved by a sin(first) + 8 in
// x and 10 sin(second) in y; then the four again at trunc(t + L + 100), moved by a sin(first)
// in x and 10 sin(second) + 8 in y. Each is a sprite (0x110000) of its own description,
// through the overlay table. The angles then grow by 1.4, 2.4, 2, 1.3, 1.2 and 0.8 degrees.
TEST_F(SpiralGlints, CameraAndGlintsFollowTheirTracksLeadsAndWobbles) {
    Spiral& s = *scene;
    const int32_t lead[4] = {90, 70, 50, 30};
    const double amplitude[4] = {10, 15, 20, 25};
    const int pair[4][2] = {{3, 2}, {1, 0}, {4, 5}, {1, 5}};
    const double growth[6] = {1.4, 2.4, 2, 1.3, 1.2, 0.8};
    const double rad = gridref::kPi / 180;
    double w[6] = {17, 41, 73, 109, 151, 199};
    std::copy(std::begin(w), std::end(w), s.w);
    for (float t : {160.5f, 1234.5f, 2507.0f}) {
        frameAt(t);
        const Matrix34 cam = cameraAt(t);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(s.camera.m[r][c], cam.m[r][c], 1e-4 * (1 + std::fabs(cam.m[r][c])))
                    << "t " << t << " camera " << r << "," << c;
        ASSERT_EQ(renderList.faceCount(), 8) << t;
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < 4; ++i) {
                const Vector3 base = evalVector(s.sprites[i].track, int(t) + lead[i] + 100 * round,
                                                TrackMode::Repeat);
                const double first = std::sin(w[pair[i][0]] * rad);
                const double second = std::sin(w[pair[i][1]] * rad);
                const double p[3] = {base.x + amplitude[i] * first + (round == 0 ? 8 : 0),
                                     base.y + 10 * second + (round == 0 ? 0 : 8), base.z};
                double want[3];
                for (int r = 0; r < 3; ++r)
                    want[r] =
                        cam.m[r][0] * p[0] + cam.m[r][1] * p[1] + cam.m[r][2] * p[2] + cam.m[r][3];
                want[1] *= 1.312;
                const auto* rec = static_cast<const PointRecord*>(renderList.faces[4 * round + i]);
                const float got[3] = {rec->x, rec->y, rec->z};
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(got[k], want[k], 0.01 + 1e-5 * std::fabs(want[k]))
                        << "t " << t << " round " << round << " glint " << i << " axis " << k;
                EXPECT_EQ(rec->kind, uint32_t(PointKind));
                EXPECT_EQ(rec->attributes, 0x110000u);
                EXPECT_EQ(rec->faceAttribute, reinterpret_cast<uintptr_t>(&s.sprites[i].desc));
            }
        for (int k = 0; k < 6; ++k) {
            w[k] += growth[k];
            EXPECT_NEAR(s.w[k], w[k], 1e-3) << "t " << t << " angle " << k;
        }
    }
}

// The glints are drawn through the overlay table (the image's texel picks the row): glint i
// leaves the overlay entries of row 5 + i on the picture, and the mix table, which keeps the
// picture, would leave none.
TEST_F(SpiralGlints, GlintsDrawTheirOwnImagesThroughTheOverlayTable) {
    Spiral& s = *scene;
    const uint8_t* overlay = s.buffers[Spiral::kOverlayTable];
    frameAt(1234.5f);
    // Where the trough and the glints leave nothing, the frame is black (0).
    for (int i = 0; i < 4; ++i) {
        const uint8_t want = overlay[256 * (kGlintTexel + i) + 0];
        const uint8_t* p = s.buffers[0];
        EXPECT_GT(std::count(p, p + 64000, want), 20) << "glint " << i;
    }
}

// The echo of sync event 5, unit by unit (35 ms each, truncated): the source is copied into the
// echo picture when cued; each step turns the source about (160, 125) by 5 u degrees at scale
// 1 - 0.025 u up to unit 15, then by 90 - 5 u at 1 - 0.025 (30 - u) up to unit 30, and lays the
// turned copy over the echo through the overlay table (the turned pixel picks the row), so the
// echo keeps a trail; the screen shows the echo. After unit 30 the echo ends and that frame
// copies nothing; later frames show the source. A new cue starts again from its own source.
TEST_F(SpiralGlints, EchoTurnsZoomsAndTrailsUnitByUnit) {
    Spiral& s = *scene;
    const uint8_t* overlay = s.buffers[Spiral::kOverlayTable];
    std::vector<uint8_t> source(64000), second(64000);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            source[size_t(320 * y + x)] = uint8_t(x * 7 + y * 13 + ((x * y) >> 3));
            second[size_t(320 * y + x)] = uint8_t(x * 3 - y * 5 + ((x + y) >> 2));
        }
    std::vector<uint8_t> echo(64000), turned(64000);
    const uint8_t* cued = nullptr;
    struct Step {
        uint32_t ms; // since the cue
        bool cue;    // sync event 5 just before this step
        int unit;    // -1: the echo has ended
    };
    const Step steps[] = {{0, true, 0},      {34, false, 0},    {209, false, 5},
                          {526, false, 15},  {561, false, 16},  {1049, false, 29},
                          {1084, false, 30}, {1086, false, -1}, {1200, false, -1},
                          {0, true, 0},      {456, false, 13}};
    uint32_t since = 0;
    bool ended = false;
    for (const Step& step : steps) {
        if (step.cue) {
            s.syncFlag = 1;
            cued = cued == source.data() ? second.data() : source.data();
            echo.assign(cued, cued + 64000);
            since = 0;
            ended = false;
        }
        advanceVirtualTime(step.ms - since);
        since = step.ms;
        std::fill(screen.begin(), screen.end(), uint8_t(0xEE));
        s.runTransition(const_cast<uint8_t*>(cued));
        if (step.unit < 0) {
            const bool first = !ended;
            ended = true;
            EXPECT_EQ(s.transitionActive, 0) << step.ms;
            if (first)
                EXPECT_TRUE(std::all_of(screen.begin(), screen.end(), [](uint8_t v) {
                    return v == 0xEE;
                })) << "the frame that ends the echo copies nothing";
            else
                EXPECT_EQ(std::memcmp(screen.data(), cued, 64000), 0) << step.ms;
            continue;
        }
        const int u = step.unit;
        EXPECT_EQ(s.transitionUnits, u) << step.ms;
        const double angle = u <= 15 ? 5.0 * u : 90.0 - 5.0 * u;
        const double scale = u <= 15 ? 1 - 0.025 * u : 1 - 0.025 * (30 - u);
        EXPECT_FLOAT_EQ(s.transitionView.angle, float(angle)) << "unit " << u;
        EXPECT_NEAR(s.transitionView.scale, scale, 1e-6) << "unit " << u;
        Rotozoom view;
        view.destination = turned.data();
        view.source = cued;
        view.sourceSize = 64000;
        view.centreU = 160, view.centreV = 125;
        view.angle = s.transitionView.angle; // the values just checked, to the last bit
        view.scale = s.transitionView.scale;
        rotozoom320(view);
        for (int k = 0; k < 64000; ++k)
            echo[size_t(k)] = overlay[256 * turned[size_t(k)] + echo[size_t(k)]];
        ASSERT_EQ(std::memcmp(screen.data(), echo.data(), 64000), 0) << "unit " << u;
    }
}

// From 3400 the 3D picture is laid over the spark tunnel through the overlay table (the 3D
// pixel picks the row); the tunnel at depth offset trunc(t - 3400) is drawn from the spark
// texture as it stood before this frame's sparks, (offset >> 2) sparks being stamped after it
// at (r2 mod 256, offset + r1 mod 16). Before 3400 the screen is the 3D picture.
TEST_F(SpiralGlints, TunnelPhaseLaysThe3DPictureOverTheSparksDrawnBeforeStamping) {
    RandomStateGuard guard;
    Spiral& s = *scene;
    const uint8_t* overlay = s.buffers[Spiral::kOverlayTable];
    for (int i = 0; i < 65536; ++i)
        s.tunnel.sparkMap[i] = uint8_t((i * 29) ^ (i >> 7));
    std::vector<uint16_t> lookup(kTunnelPixels);
    buildTunnelLookup(lookup.data());
    seedRandom(4242);
    for (float t : {3399.5f, 3400.0f, 3411.5f, 3600.0f}) {
        const std::vector<uint8_t> map(s.tunnel.sparkMap, s.tunnel.sparkMap + 65536);
        const uint32_t random = RandomState;
        frameAt(t);
        const uint8_t* picture = s.buffers[0];
        if (t < 3400) {
            EXPECT_EQ(std::memcmp(screen.data(), picture, 64000), 0);
            EXPECT_EQ(RandomState, random);
            continue;
        }
        const int a = int(t - 3400);
        int wrong = 0;
        for (int i = 0; i < 64000; ++i) {
            const uint8_t tunnel =
                uint8_t(255 - map[size_t((lookup[size_t(i)] - 256 * a) & 0xFFFF)]);
            wrong += screen[size_t(i)] != overlay[256 * picture[i] + tunnel];
        }
        EXPECT_EQ(wrong, 0) << "t " << t;
        std::vector<uint8_t> stamped = map;
        RandomState = random;
        for (int n = 0; a > 3 && n < a / 4; ++n) {
            const int32_t r1 = showRandom(), r2 = showRandom();
            stampSpark(stamped.data(), r2 % 256, a + r1 % 16);
        }
        EXPECT_EQ(std::vector<uint8_t>(s.tunnel.sparkMap, s.tunnel.sparkMap + 65536), stamped)
            << "t " << t;
    }
}

// The trough on a curved path: segment n's newer ring stands on the path at 10 n, in the frame
// that looks from there to the path at 10 n + 10 rolled by sin(n x 0.33333 degrees) x 360
// degrees, its older ring being the one before (start's ring looks from the path at 0 to the
// path at 10, unrolled). Each ring is the profile (-3, -1), (-1.5, -2.5), (1.5, -2.5), (3, -1)
// carried out of its frame. A segment is added only once more than 10 clock units are due.
TEST_F(SpiralGlints, TroughRingsStandOnThePathRolledByTheirOwnAngle) {
    Spiral& s = *scene;
    delete s.pathTrack; // a path that turns within a few segments
    s.pathTrack = curvedTrack({{0, {0, 0, 0}},
                               {15, {9, 4, 6}},
                               {40, {-6, 14, 20}},
                               {90, {20, -10, 45}},
                               {200, {-30, 25, 90}},
                               {400, {10, 0, 160}}});
    s.start(); // the trough built again on it
    const double profile[4][2] = {{-3, -1}, {-1.5, -2.5}, {1.5, -2.5}, {3, -1}};
    // Ring of frame lookAt(path(from), path(to), roll): eye + R^T p in double.
    auto ring = [&s, &profile](int from, int to, double roll, Vector3 out[4]) {
        const Vector3 eye = evalVector(s.pathTrack, from, TrackMode::Repeat);
        const Matrix34 r = lookAt(eye, evalVector(s.pathTrack, to, TrackMode::Repeat), float(roll));
        for (int k = 0; k < 4; ++k) {
            double p[3] = {eye.x, eye.y, eye.z};
            for (int j = 0; j < 3; ++j)
                p[j] += r.m[0][j] * profile[k][0] + r.m[1][j] * profile[k][1];
            out[k] = {float(p[0]), float(p[1]), float(p[2])};
        }
    };
    auto rollOf = [](int n) { return std::sin(n * 0.33333 * gridref::kPi / 180) * 360; };
    auto expectSegment = [&](int n) {
        Vector3 older[4], newer[4];
        if (n == 0)
            ring(0, 10, 0, older);
        else
            ring(10 * (n - 1), 10 * n, rollOf(n - 1), older);
        ring(10 * n, 10 * n + 10, rollOf(n), newer);
        const int order[18][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 0}, {0, 1}, {1, 1},
                                  {0, 1}, {0, 2}, {1, 1}, {1, 1}, {0, 2}, {1, 2},
                                  {0, 2}, {0, 3}, {1, 2}, {1, 2}, {0, 3}, {1, 3}};
        const float* got = slot(n % kSegmentSlots);
        for (int c = 0; c < 18; ++c) {
            const Vector3 want = (order[c][0] ? newer : older)[order[c][1]];
            const float w[3] = {want.x, want.y, want.z};
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(got[3 * c + k], w[k], 2e-3 + 1e-5 * std::fabs(w[k]))
                    << "segment " << n << " corner " << c << " axis " << k;
        }
    };
    for (int n = 0; n < 32; ++n)
        expectSegment(n);
    frameAt(10.0f); // 10 units due: not yet
    EXPECT_EQ(s.builtCount, 32.0f);
    frameAt(31.0f); // 31 due: segments 32, 33 and 34
    EXPECT_EQ(s.builtCount, 35.0f);
    for (int n = 32; n < 35; ++n)
        expectSegment(n);
}

// What start sets for the frames: the list's view (focal 400: side slope 0.64, near 1, far
// 65536, y scale 1.312), the target (scales 250 and 156.25 about (160, 100), 320 x 200, clip
// distances 1 and 65536, drawing into the scene's frame) and the mix table for the trough.
TEST_F(SpiralFrame, StartSetsTheViewTheTargetAndTheMixTable) {
    renderList.setFrustum(100, 3, 9);
    renderList.setYScale(2);
    bindBlendTable(nullptr);
    scene->start();
    expectView(scene->target,
               {0.64f, 250.0f, 156.25f, scene->buffers[0], scene->buffers[Spiral::kMixTable]});
}

// start binds the loaded pictures: "spi01.gif" and "spi02.gif" in slots 0 and 1 for the
// setting, "fl01.gif" to "fl04.gif" in slots 4 to 7 for the glints (as their descriptions
// name them).
TEST_F(SpiralLoaded, StartBindsTheSettingAndGlintPicturesToTheirSlots) {
    Spiral& s = *scene;
    createRenderList(1 << 16, 256, 256);
    s.buffers[0] = static_cast<uint8_t*>(allocBlock(1, 64000));
    s.start();
    const struct { int slot, picture; } cases[] = {{0, 0}, {1, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(s.target.textures[c.slot].pixels, s.bitmaps[c.picture]->pixels) << c.slot;
        EXPECT_EQ(s.target.textures[c.slot].width, s.bitmaps[c.picture]->width) << c.slot;
    }
    for (int slot : {2, 3, 8})
        EXPECT_EQ(s.target.textures[slot].pixels, nullptr) << slot;
    destroyRenderList();
}
