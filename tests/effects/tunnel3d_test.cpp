// The Tunnel3D scene: the neighbours of the soft body, a push and its bounded wave, the phase
// borders of a frame, and the shade table its precalc writes.
#include "effects/tunnel3d/tunnel3d.h"

#include "assets/data_source.h"
#include "assets/gif.h"
#include "assets/palette.h"
#include "effects/common/shade_table.h"
#include "effects/grid_reference.h"
#include "fixed_track.h"
#include "memory_pictures.h"
#include "render/raster.h"
#include "render/render_list.h"
#include "scene3d/track.h"
#include "support/scratch.h"
#include "view_expect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

// The ball of a test: vertices at the given positions, faces as given, no mapping needed.
void setBall(Tunnel3D& s, const std::vector<Vertex>& vertices, const std::vector<Face>& faces) {
    s.ball.release();
    s.ball.vertexCount = uint32_t(vertices.size());
    s.ball.vertices = new Vertex[vertices.size()];
    std::copy(vertices.begin(), vertices.end(), s.ball.vertices);
    s.ball.faceCount = uint32_t(faces.size());
    s.ball.faces = new Face[faces.size() + 1];
    std::copy(faces.begin(), faces.end(), s.ball.faces);
    allocFaceData(s.ball, 28);
    s.makeNodes();
}

std::vector<Vertex> line(int n) {
    std::vector<Vertex> v;
    for (int i = 0; i < n; ++i)
        v.push_back({float(i), float(i % 7), float(i % 5)});
    return v;
}

// A strip of triangles over n vertices: faces (i, i+1, i+2).
std::vector<Face> strip(int n) {
    std::vector<Face> f;
    for (int i = 0; i + 2 < n; ++i)
        f.push_back({uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)});
    return f;
}

const std::vector<Face> kTwoFaces = {{0, 1, 2}, {0, 2, 3}}; // sharing the edge 0-2

} // namespace

TEST(Tunnel3DNeighbours, FaceOrderAndSharedEdgeTwice) {
    auto s = std::make_unique<Tunnel3D>();
    setBall(*s, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, kTwoFaces);
    struct Case {
        int node;
        std::vector<int32_t> neighbours;
    };
    const Case cases[] = {{0, {1, 2, 2, 3}}, {1, {0, 2}}, {2, {0, 1, 0, 3}}, {3, {0, 2}}};
    for (const Case& c : cases) {
        const SoftNode& n = s->nodes[c.node];
        ASSERT_EQ(n.neighbourCount, int32_t(c.neighbours.size())) << c.node;
        EXPECT_EQ(n.pending, 1);
        for (size_t k = 0; k < c.neighbours.size(); ++k) {
            EXPECT_EQ(n.neighbours[k], c.neighbours[k]) << c.node << " " << k;
            const Vector3 want = s->nodes[c.neighbours[k]].position - n.position;
            EXPECT_EQ(n.offsets[k].x, want.x);
            EXPECT_EQ(n.offsets[k].y, want.y);
        }
    }
}

TEST(Tunnel3DNeighbours, OnlyTheFirstEightFacesOfANode) {
    // Ten faces round vertex 0: its entries hold the corners of the first eight, 16 entries.
    std::vector<Face> fan;
    for (int k = 0; k < 10; ++k)
        fan.push_back({0, uint16_t(1 + k), uint16_t(2 + k)});
    auto s = std::make_unique<Tunnel3D>();
    setBall(*s, line(12), fan);
    const SoftNode& centre = s->nodes[0];
    EXPECT_EQ(centre.neighbourCount, kNeighbourEntries);
    EXPECT_EQ(centre.neighbours[14], 8);
    EXPECT_EQ(centre.neighbours[15], 9);
}

TEST(Tunnel3DWave, QueueOrderRepeatsAndVisitsTwice) {
    auto s = std::make_unique<Tunnel3D>();
    setBall(*s, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, kTwoFaces);
    for (int32_t& q : s->waveQueue)
        q = -7;
    s->propagateWave(0);
    // 0 queues 1, 2, 2, 3; 1 queues 2 again; each visit of 2 queues 3 (still pending).
    const int32_t want[] = {0, 1, 2, 2, 3, 2, 3, 3};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(s->waveQueue[k], want[k]) << k;
    EXPECT_EQ(s->waveQueue[8], -7);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(s->nodes[k].pending, 0) << k;
}

TEST(Tunnel3DWave, AtMostTwentyNodesAndTheStartFirst) {
    auto s = std::make_unique<Tunnel3D>();
    setBall(*s, line(200), strip(200));
    for (int32_t& q : s->waveQueue)
        q = -7;
    s->propagateWave(100);
    EXPECT_EQ(s->waveQueue[0], 100);
    for (int k = 1; k < 20; ++k)
        EXPECT_NE(s->waveQueue[k], -7) << k;
    for (int k = 20; k < kWaveQueueSize; ++k)
        EXPECT_EQ(s->waveQueue[k], -7) << k;
}

TEST(Tunnel3DWave, PushFactorsAreDegreesOfIndexPlusAngle) {
    // Node 80 with no neighbours moves by its push alone: the factor is sin or cos of
    // (i + angle) degrees, times 0.5, plus 1.5.
    auto s = std::make_unique<Tunnel3D>();
    std::vector<Vertex> v(81, Vertex{1, 1, 1});
    v[80] = {10, 20, 30};
    setBall(*s, v, {});
    s->angleA = 10;  // sin 90 degrees = 1: x doubles
    s->angleB = 100; // cos 180 degrees = -1: y stays
    s->angleC = -80; // sin 0 = 0: z grows by half
    s->pushNode(80);
    EXPECT_NEAR(s->nodes[80].position.x, 20.0f, 1e-4f);
    EXPECT_NEAR(s->nodes[80].position.y, 20.0f, 1e-4f);
    EXPECT_NEAR(s->nodes[80].position.z, 45.0f, 1e-4f);
    // The nodes are reset for the next push; the position is kept.
    EXPECT_EQ(s->nodes[80].velocity.x, 0.0f);
    EXPECT_EQ(s->nodes[80].pending, 1);
    s->pushNode(80);
    EXPECT_NEAR(s->nodes[80].position.x, 30.0f, 1e-4f);
}

TEST(Tunnel3DWave, NeighboursFollowTheStartNode) {
    // The start node's sum of offsets pulls it by 0.08 per unit; a neighbour moves by 0.08 of
    // its own sum, seen after the start node has moved, and its velocity is then damped.
    auto s = std::make_unique<Tunnel3D>();
    setBall(*s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    s->nodes[0].velocity = {-1, 0, 0};
    s->propagateWave(0);
    // Start: S = (1, 0, 0) + (0, 1, 0); v = (-1, 0, 0) + 0.08 S; position = v.
    EXPECT_FLOAT_EQ(s->nodes[0].position.x, -0.92f);
    EXPECT_FLOAT_EQ(s->nodes[0].position.y, 0.08f);
    EXPECT_FLOAT_EQ(s->nodes[0].velocity.x, 0.18f * -0.92f);
    // Node 1 sums its stale offsets (-1, 0, 0) and (-1, 1, 0): it moves by 0.08 of that.
    EXPECT_FLOAT_EQ(s->nodes[1].position.x, 1.0f - 0.16f);
    EXPECT_FLOAT_EQ(s->nodes[1].position.y, 0.08f);
    // Its offset to node 0 is refreshed after its move.
    EXPECT_FLOAT_EQ(s->nodes[1].offsets[0].x, -0.92f - 0.84f);
}

namespace {

// A scene drawn from memory: a striped wall, an identity shade table, a camera standing at
// (3, 4, -50) looking down -z, and a one-face ball in front of it.
struct Tunnel3DFrame : ::testing::Test {
    std::unique_ptr<Tunnel3D> scene = std::make_unique<Tunnel3D>();
    std::vector<uint8_t> screen = std::vector<uint8_t>(64000, 0xEE);
    uint8_t* savedScreen = ScreenBuffer8;
    float savedClock = ShowClock;

    void SetUp() override {
        ScreenBuffer8 = screen.data();
        createRenderList(1 << 16, 256, 256);
        Tunnel3D& s = *scene;
        s.buffers[0] = newBlock(64000, 0);
        s.buffers[Tunnel3D::kShadeTable] = newBlock(65536, 0);
        for (int i = 0; i < 65536; ++i)
            s.buffers[Tunnel3D::kShadeTable][i] = uint8_t(i); // every level keeps the pixel
        s.bitmaps[0] = newBitMap(256, 256, 0);
        for (uint32_t i = 0; i < s.bitmaps[0]->size; ++i)
            s.bitmaps[0]->pixels[i] = uint8_t(1 + (i & 7));
        s.bitmaps[1] = newBitMap(256, 256, 200);
        s.cameraPosition = fixedTrack({3, 4, -50});
        s.cameraTarget = fixedTrack({3, 4, -1000});
        auto* roll = new Track;
        appendKey(*roll, TrackKey{});
        s.cameraRoll = roll;
        setBall(s, {{-50, -50, 0}, {50, -50, 0}, {0, 50, 0}}, {{0, 2, 1}});
        s.ball.positionTrack = fixedTrack({3, 4, -400});
        s.target.initTarget(320, 200, 160, 100, 320, 200, 1, 65536, s.buffers[0]);
        s.target.setTexture(0, s.bitmaps[1]->pixels, 256, 256, 264);
        s.target.bindTarget();
        renderList.setFrustum(512, 1, 65536);
    }
    void TearDown() override {
        destroy(*scene);
        destroyRenderList();
        ScreenBuffer8 = savedScreen;
        ShowClock = savedClock;
    }
    void frameAt(float t) {
        ShowClock = t;
        scene->drawFrame();
    }
};

} // namespace

TEST_F(Tunnel3DFrame, TunnelThenApproachBorder) {
    frameAt(199.5f);
    EXPECT_FLOAT_EQ(scene->angleA, 2.6666667f * 199.5f);
    EXPECT_FLOAT_EQ(scene->shadeFactor, 0.04f - 199.5f * 0.005f * 0.04f + 0.008f);
    const Vector3 eye = scene->eye;
    // From 200 the angles stay; the eye drifts from the last tunnel eye towards the track's
    // start in x and y only.
    frameAt(200.0f);
    EXPECT_FLOAT_EQ(scene->angleA, 2.6666667f * 199.5f);
    EXPECT_FLOAT_EQ(scene->transitionEye.x, eye.x);
    frameAt(225.0f);
    EXPECT_FLOAT_EQ(scene->transitionEye.x, 0.5f * eye.x + 0.5f * 3.0f);
    EXPECT_FLOAT_EQ(scene->transitionEye.y, 0.5f * eye.y + 0.5f * 4.0f);
    EXPECT_EQ(scene->transitionEye.z, 0.0f);
    EXPECT_EQ(scene->eye.z, 0.0f);
    EXPECT_FLOAT_EQ(scene->texU, -1706.6666f * 225.0f);
    EXPECT_EQ(renderList.faceCount(), 0);
    EXPECT_EQ(std::memcmp(screen.data(), scene->buffers[0], 64000), 0);
}

TEST_F(Tunnel3DFrame, BallFrom250AndNothingFrom550) {
    frameAt(249.9f);
    EXPECT_EQ(renderList.faceCount(), 0);
    // At 250 the eye takes the track's z, the ball is drawn and the angles turn faster.
    frameAt(250.0f);
    EXPECT_EQ(scene->eye.z, -50.0f);
    EXPECT_EQ(renderList.faceCount(), 1);
    EXPECT_FLOAT_EQ(scene->angleA, 2000.0f);
    EXPECT_EQ(screen[100 * 320 + 160], 200); // the ball's texel, over the tunnel
    frameAt(549.9f);
    EXPECT_EQ(scene->finished.load(), 0);
    std::fill(screen.begin(), screen.end(), uint8_t(0xEE));
    frameAt(550.0f);
    EXPECT_EQ(scene->finished.load(), 1);
    EXPECT_EQ(screen[0], 0xEE);
    EXPECT_EQ(screen[63999], 0xEE);
}

TEST_F(Tunnel3DFrame, FewerThan81VerticesAreNeverPushed) {
    frameAt(300.0f);
    frameAt(301.0f);
    EXPECT_EQ(scene->nodes[0].position.x, -50.0f);
    EXPECT_EQ(scene->nodes[2].position.y, 50.0f);
}

TEST(Tunnel3DShadeTable, RowsDimByTruncatedProducts) {
    // Row b scales by x = 1 - b x 0.003921569, each product truncated: row 128 of (63, 32, 10)
    // is (31.37, 15.94, 4.98) -> (31, 15, 4), not the rounded (31, 16, 5).
    std::vector<uint8_t> pal(768, 0);
    const uint8_t colours[][3] = {{0, 0, 0}, {63, 32, 10}, {31, 15, 4}, {31, 16, 5}, {62, 31, 9}};
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 3; ++k)
            pal[3 * i + k] = colours[i][k];
    for (int i = 5; i < 256; ++i) // far from everything above
        pal[3 * i] = 63, pal[3 * i + 1] = 0, pal[3 * i + 2] = 63;
    std::vector<uint8_t> table(65536);
    buildShadeTable(pal.data(), table.data());
    EXPECT_EQ(table[256 * 128 + 1], 2);
    EXPECT_EQ(table[256 * 1 + 1], 4);   // x = 0.99607843: (62.75, 31.87, 9.96) -> (62, 31, 9)
    EXPECT_EQ(table[256 * 0 + 1], 1);   // row 0 keeps the colour
    EXPECT_EQ(table[256 * 255 + 1], 0); // row 255 is black
}

namespace {

constexpr double kTurnUnit = 2 * gridref::kPi / 256; // the eye's angles: 256 to a turn
constexpr double kDegree = gridref::kPi / 180;

// A flight whose every part can show: the camera on curved tracks with several keys and a
// changing roll, a texture and a shade table whose entries differ by position, and a ball of
// 125 loose vertices (no faces, so a push moves its own node only) on a curved path that ends
// at frame 20, turned and scaled unevenly.
struct Tunnel3DFlight : ::testing::Test {
    std::unique_ptr<Tunnel3D> scene = std::make_unique<Tunnel3D>();
    std::vector<uint8_t> screen = std::vector<uint8_t>(64000, 0xEE);
    std::vector<uint8_t> texture = gridref::unevenTable(3), shade = gridref::unevenTable(4);
    std::vector<Vertex> rest;
    uint8_t* savedScreen = ScreenBuffer8;
    float savedClock = ShowClock;

    void SetUp() override {
        ScreenBuffer8 = screen.data();
        createRenderList(1 << 16, 256, 256);
        renderList.setFrustum(512, 1, 65536);
        renderList.setYScale(1.312f);
        Tunnel3D& s = *scene;
        s.buffers[0] = newBlock(64000, 0);
        s.buffers[Tunnel3D::kShadeTable] = newBlock(65536, 0);
        std::memcpy(s.buffers[Tunnel3D::kShadeTable], shade.data(), 65536);
        s.bitmaps[0] = newBitMap(256, 256, 0);
        std::memcpy(s.bitmaps[0]->pixels, texture.data(), 65536);
        s.bitmaps[1] = newBitMap(256, 256, 200);
        s.cameraPosition = curvedTrack({{0, {100, -200, -50}},
                                        {30, {400, 100, 300}},
                                        {60, {-300, 250, 900}},
                                        {90, {0, 0, 1500}}});
        s.cameraTarget = curvedTrack(
            {{0, {150, -100, -2000}}, {45, {-500, 300, 4000}}, {90, {200, 0, 6000}}});
        s.cameraRoll = rollTrack({{0, 10.0f}, {50, -35.0f}, {90, 20.0f}});
        for (int i = 0; i < 125; ++i)
            rest.push_back({float(10 + i % 17), float(-20 + i % 11), float(5 + i % 13)});
        setBall(s, rest, {});
        s.ball.positionTrack =
            curvedTrack({{0, {3, 4, 400}}, {10, {60, -30, 500}}, {20, {-40, 20, 650}}});
        s.ball.rotationTrack = turnTrack(0.8f, {0.6f, 0.0f, 0.8f});
        s.ball.scaleTrack = fixedTrack({1.5f, 0.8f, 1.2f});
        s.target.initTarget(320, 200, 160, 100, 320, 200, 1, 65536, s.buffers[0]);
        s.target.setTexture(0, s.bitmaps[1]->pixels, 256, 256, 264);
        s.target.bindTarget();
    }
    void TearDown() override {
        destroy(*scene);
        destroyRenderList();
        ScreenBuffer8 = savedScreen;
        ShowClock = savedClock;
    }
    void frameAt(float t) {
        ShowClock = t;
        scene->drawFrame();
    }
    // The push factor of node i: sin or cos of (i + angle) degrees, times 0.5, plus 1.5.
    static Vector3 pushed(Vertex v, int i, double a, double b, double c) {
        return {float((std::sin((i + a) * kDegree) * 0.5 + 1.5) * v.x),
                float((std::cos((i + b) * kDegree) * 0.5 + 1.5) * v.y),
                float((std::sin((i + c) * kDegree) * 0.5 + 1.5) * v.z)};
    }
};

} // namespace

// Frame after frame, the tunnel's grid against the reference cast of what each phase asks:
// below 200 the eye swings by the angles the previous frame stored (x: sin A cos B x 1500,
// y: cos C x 1550) through the camera held at track frame 0 with the shade factor falling
// with t; from 200 the eye drifts in x and y towards the track's start; from 250 the eye and
// the camera follow the tracks at trunc(t - 250) with factor -0.008. The texture runs with
// U0 = -1706.6666 t and V0 = +1706.6666 t; the picture is the texture mapped and shaded
// through the shade table.
TEST_F(Tunnel3DFlight, TunnelFollowsThePhasesEyeCameraAndOffsets) {
    double a = 0, b = 0, c = 0; // the angles stored by the previous frame
    Vector3 swing = {0, 0, 0};
    for (float t : {120.0f, 130.5f, 199.0f, 210.0f, 240.0f, 260.0f, 275.5f}) {
        gridref::CastInput in{};
        in.radius = 2500;
        in.u0 = -1706.6666f * t;
        in.v0 = 1706.6666f * t;
        if (t < 200) {
            swing = {float(std::sin(a * kTurnUnit) * std::cos(b * kTurnUnit) * 1500),
                     float(std::cos(c * kTurnUnit) * 1550), 0};
            a = 2.6666667 * t, b = 2 * t, c = -3.3333333 * t;
            in.eye = swing;
            in.shadeFactor = -float(0.04 - t * 0.005 * 0.04 + 0.008);
        } else {
            in.shadeFactor = -0.008f;
        }
        if (t < 250) {
            in.frame = cameraMatrixAt(0, scene->cameraPosition, scene->cameraTarget,
                                      scene->cameraRoll, TrackMode::Repeat);
        } else {
            const int g = int(t - 250);
            in.frame = cameraMatrixAt(g, scene->cameraPosition, scene->cameraTarget,
                                      scene->cameraRoll, TrackMode::Repeat);
            in.eye = evalVector(scene->cameraPosition, g, TrackMode::Repeat);
        }
        if (t >= 200 && t < 250) {
            const double h = (t - 200) * 0.02;
            const Vector3 start = evalVector(scene->cameraPosition, 0, TrackMode::Repeat);
            in.eye = {float((1 - h) * swing.x + h * start.x), float((1 - h) * swing.y + h * start.y),
                      0};
        }
        frameAt(t);
        EXPECT_EQ(gridref::compareCast(scene->grid, in, false, true), "") << "t " << t;
        EXPECT_FLOAT_EQ(scene->texV, 1706.6666f * t) << t;
        if (t >= 250) continue; // the ball lies over the tunnel from 250
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const uint8_t texel = gridref::texelAt(scene->grid, texture.data(), x, y);
                const uint8_t level = gridref::levelAt(scene->grid, x, y);
                wrong += screen[size_t(y * 320 + x)] != shade[256 * level + texel];
            }
        EXPECT_EQ(wrong, 0) << "t " << t;
    }
}

// The pushes start at vertex 80 and take every 20th (80, 100, 120 of 125), each from the rest
// vertex by the angles the previous frame stored: at the first ball frame those of the last
// tunnel frame (A = 2.6666667 t, B = 2 t, C = -3.3333333 t), then A = 8 t, B = 6 t, C = 4 t.
// Positions are never reset: a second push adds to the first.
TEST_F(Tunnel3DFlight, PushesStartAt80EveryTwentiethByTheLastStoredAngles) {
    frameAt(199.0f);
    frameAt(250.0f);
    std::vector<Vector3> first(125);
    for (int i = 0; i < 125; ++i) {
        const bool isPushed = i >= 80 && (i - 80) % 20 == 0;
        first[size_t(i)] =
            isPushed ? pushed(rest[size_t(i)], i, 2.6666667 * 199, 2.0 * 199, -3.3333333 * 199)
                     : rest[size_t(i)];
        const Vector3 got = scene->nodes[i].position;
        EXPECT_NEAR(got.x, first[size_t(i)].x, 1e-3f) << i;
        EXPECT_NEAR(got.y, first[size_t(i)].y, 1e-3f) << i;
        EXPECT_NEAR(got.z, first[size_t(i)].z, 1e-3f) << i;
    }
    frameAt(251.0f);
    for (int i : {80, 100, 120}) {
        const Vector3 second = pushed(rest[size_t(i)], i, 8.0 * 250, 6.0 * 250, 4.0 * 250);
        const Vector3 want = first[size_t(i)] + (second - rest[size_t(i)]);
        const Vector3 got = scene->nodes[i].position;
        EXPECT_NEAR(got.x, want.x, 1e-3f) << i;
        EXPECT_NEAR(got.y, want.y, 1e-3f) << i;
        EXPECT_NEAR(got.z, want.z, 1e-3f) << i;
    }
    EXPECT_EQ(scene->nodes[79].position.x, rest[79].x);
    EXPECT_EQ(scene->nodes[121].position.z, rest[121].z);
}

// The ball is seen through the camera at trunc(t - 250) times its object matrix, whose tracks
// are held past their last key (frame 20): at g = 33 a repeated path would stand elsewhere.
TEST_F(Tunnel3DFlight, BallIsSeenThroughTheCameraTimesItsHeldObjectMatrix) {
    frameAt(283.0f);
    const int g = 33;
    const MeshObject& ball = scene->ball;
    const Matrix34 object =
        objectMatrixAt(g, ball.positionTrack, ball.rotationTrack, ball.scaleTrack, TrackMode::Hold);
    const Matrix34 repeated = objectMatrixAt(g, ball.positionTrack, ball.rotationTrack,
                                             ball.scaleTrack, TrackMode::Repeat);
    ASSERT_GT(std::fabs(object.m[2][3] - repeated.m[2][3]), 10.0f) << "the fixture shows Hold";
    const Matrix34 cam = cameraMatrixAt(g, scene->cameraPosition, scene->cameraTarget,
                                        scene->cameraRoll, TrackMode::Repeat);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            double want = c == 3 ? cam.m[r][3] : 0.0;
            for (int k = 0; k < 3; ++k)
                want += double(cam.m[r][k]) * object.m[k][c];
            EXPECT_NEAR(scene->viewMatrix.m[r][c], want, 1e-3 * (1 + std::fabs(want)))
                << r << "," << c;
            EXPECT_NEAR(scene->objectMatrix.m[r][c], object.m[r][c], 1e-4 * (1 + std::fabs(want)));
        }
}

namespace {

// The bytes of one asset of the data build, read from the archive without the loaders.
std::vector<uint8_t> assetBytes(const char* name) {
    std::vector<uint8_t> bytes(dataSource.sizeOf(name));
    std::ifstream in(dataSource.pathFor(name), std::ios::binary);
    in.seekg(dataSource.offsetOf(name));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    return bytes;
}

// The soft body worked out again in double precision from the rest vertices and the faces:
// neighbours from each vertex's first eight faces, pushes of every 20th vertex from 80 by
// (sin, cos, sin)((i + angle) degrees) x 0.5 + 1.5, and waves of at most 20 queue entries.
struct SoftReference {
    struct Node {
        double p[3], v[3] = {0, 0, 0};
        std::vector<int> neighbours;
        std::vector<std::array<double, 3>> offsets;
        bool pending = true;
    };
    std::vector<Node> nodes;
    std::vector<Vertex> rest;

    SoftReference(const Vertex* vertices, uint32_t count, const Face* faces, uint32_t faceCount)
        : rest(vertices, vertices + count) {
        for (uint32_t i = 0; i < count; ++i) {
            Node n;
            n.p[0] = vertices[i].x, n.p[1] = vertices[i].y, n.p[2] = vertices[i].z;
            nodes.push_back(n);
        }
        for (uint32_t i = 0; i < count; ++i) {
            int facesTaken = 0;
            for (uint32_t f = 0; f < faceCount && facesTaken < 8; ++f) {
                const int c[3] = {faces[f].a, faces[f].b, faces[f].c};
                const int at = c[0] == int(i) ? 0 : c[1] == int(i) ? 1 : c[2] == int(i) ? 2 : -1;
                if (at < 0) continue;
                ++facesTaken;
                for (int k = 0; k < 3; ++k)
                    if (k != at) nodes[i].neighbours.push_back(c[k]);
            }
            for (int m : nodes[i].neighbours)
                nodes[i].offsets.push_back({nodes[size_t(m)].p[0] - nodes[i].p[0],
                                            nodes[size_t(m)].p[1] - nodes[i].p[1],
                                            nodes[size_t(m)].p[2] - nodes[i].p[2]});
        }
    }
    void wave(int start) {
        std::vector<int> queue = {start};
        for (size_t j = 0; j < queue.size(); ++j) {
            Node& c = nodes[size_t(queue[j])];
            for (int k = 0; k < 3; ++k) {
                double sum = 0;
                for (const auto& o : c.offsets)
                    sum += o[size_t(k)];
                c.v[k] += 0.08 * sum;
                c.p[k] += c.v[k];
                c.v[k] *= 0.18;
            }
            c.pending = false;
            for (size_t k = 0; k < c.neighbours.size(); ++k) {
                const Node& n = nodes[size_t(c.neighbours[k])];
                for (int a = 0; a < 3; ++a)
                    c.offsets[k][size_t(a)] = n.p[a] - c.p[a];
                if (n.pending && queue.size() < 20) queue.push_back(c.neighbours[k]);
            }
        }
    }
    void frame(double a, double b, double c) {
        const double degree = gridref::kPi / 180;
        for (size_t i = 80; i < nodes.size(); i += 20) {
            const Vertex v = rest[i];
            const double factor[3] = {std::sin((double(i) + a) * degree) * 0.5 + 1.5,
                                      std::cos((double(i) + b) * degree) * 0.5 + 1.5,
                                      std::sin((double(i) + c) * degree) * 0.5 + 1.5};
            const double r[3] = {v.x, v.y, v.z};
            for (int k = 0; k < 3; ++k)
                nodes[i].v[k] = factor[k] * r[k] - r[k];
            wave(int(i));
            for (Node& n : nodes) {
                n.pending = true;
                n.v[0] = n.v[1] = n.v[2] = 0;
            }
        }
    }
};

// Tunnel3D loaded from the forged data build (skipped without it).
struct Tunnel3DLoaded : ::testing::Test {
    std::unique_ptr<Tunnel3D> scene = std::make_unique<Tunnel3D>();
    std::vector<uint8_t> screen = std::vector<uint8_t>(64000, 0);
    uint8_t* savedScreen = ScreenBuffer8;
    float savedClock = ShowClock;

    void SetUp() override {
        const std::filesystem::path data = dataBuildDir() / "velmora.dat";
        if (!std::filesystem::exists(data)) GTEST_SKIP() << "no data build (" << data << ")";
        dataSource.open(data.c_str(), "", 1);
        ScreenBuffer8 = screen.data();
        createRenderList(1 << 20, 8192, 8192);
        scene->buffers[0] = newBlock(64000, 0);
        scene->load();
    }
    void TearDown() override {
        destroy(*scene);
        destroyRenderList();
        dataSource.close();
        ScreenBuffer8 = savedScreen;
        ShowClock = savedClock;
    }
    void frameAt(float t) {
        ShowClock = t;
        scene->drawFrame();
    }
};

} // namespace

// load takes the palette and the two tables as the files hold them (the shade table in slot
// 5, the overlay table in 6), the wall and the ball's skin as 256 x 256 pictures in the scene's
// colours, the camera's three tracks and the ball's from the model, the ball's vertices in its
// own space with each face's material, and one node per vertex at rest with its neighbours.
TEST_F(Tunnel3DLoaded, LoadTakesTheFilesTracksBallAndNodes) {
    Tunnel3D& s = *scene;
    const std::vector<uint8_t> pal = assetBytes("pal01.t3d"), shade = assetBytes("trans01.t3d"),
                               overlay = assetBytes("trans02.t3d");
    ASSERT_NE(shade, overlay) << "the fixture tells the tables apart";
    EXPECT_EQ(std::memcmp(s.palette, pal.data(), 768), 0);
    EXPECT_EQ(std::memcmp(s.buffers[Tunnel3D::kShadeTable], shade.data(), 65536), 0);
    EXPECT_EQ(std::memcmp(s.buffers[Tunnel3D::kOverlayTable], overlay.data(), 65536), 0);

    // Each picture shows its own file's colours through the scene palette.
    const char* names[2] = {"t3d01.gif", "t3d02.gif"};
    for (int k = 0; k < 2; ++k) {
        BitMap* file = loadGif(dataSource.pathFor(names[k]), dataSource.offsetOf(names[k]));
        const BitMap* b = s.bitmaps[k];
        ASSERT_EQ(b->width, 256);
        ASSERT_EQ(b->height, 256);
        ASSERT_EQ(file->size, b->size);
        int wrong = 0;
        for (uint32_t i = 0; i < b->size; ++i)
            wrong += std::memcmp(s.palette + 3 * b->pixels[i], file->palette + 3 * file->pixels[i],
                                 3) != 0;
        EXPECT_EQ(wrong, 0) << names[k];
        freeBitMap(file);
    }

    Scene3D model;
    model.loadFile(dataSource.pathFor("bola.3ds"), dataSource.offsetOf("bola.3ds"),
                   dataSource.sizeOf("bola.3ds"));
    struct TrackCase {
        const Track* got;
        const char* object;
        TrackType type;
    } tracks[] = {{s.cameraPosition, "Camera01", TrackType::Position},
                  {s.cameraTarget, "Camera01", TrackType::Target},
                  {s.cameraRoll, "Camera01", TrackType::Roll},
                  {s.ball.positionTrack, "Bola", TrackType::Position},
                  {s.ball.rotationTrack, "Bola", TrackType::Rotation},
                  {s.ball.scaleTrack, "Bola", TrackType::Scale}};
    for (const TrackCase& c : tracks) {
        ASSERT_NE(c.got, nullptr) << c.object << " " << int(c.type);
        Track* want = model.readTrack(c.object, c.type);
        for (int frame : {0, 37, 150, 290}) {
            const Vector3 g = evalVector(c.got, frame, TrackMode::Hold);
            const Vector3 w = evalVector(want, frame, TrackMode::Hold);
            EXPECT_EQ(g.x, w.x) << c.object << " " << int(c.type) << " frame " << frame;
            EXPECT_EQ(g.y, w.y) << c.object << " " << int(c.type) << " frame " << frame;
            EXPECT_EQ(g.z, w.z) << c.object << " " << int(c.type) << " frame " << frame;
        }
        delete want;
    }
    const Vector3 p = evalVector(s.cameraPosition, 100, TrackMode::Hold);
    const Vector3 q = evalVector(s.cameraTarget, 100, TrackMode::Hold);
    ASSERT_GT(std::fabs(p.z - q.z), 1.0f) << "the fixture tells position and target apart";

    // The ball in its own space: its centre, not its place in the scene.
    const MeshObject& ball = s.ball;
    ASSERT_GT(ball.vertexCount, 200u);
    Vertex* local = model.readVertices("Bola", VertexFlags::ToLocalSpace);
    Vertex* placed = model.readVertices("Bola", VertexFlags::SceneSpace);
    ASSERT_GT(std::fabs(local[0].z - placed[0].z), 1.0f) << "the fixture shows the space";
    double centre[3] = {0, 0, 0};
    for (uint32_t i = 0; i < ball.vertexCount; ++i) {
        ASSERT_EQ(ball.vertices[i].x, local[i].x) << i;
        ASSERT_EQ(ball.vertices[i].z, local[i].z) << i;
        centre[0] += ball.vertices[i].x, centre[1] += ball.vertices[i].y,
            centre[2] += ball.vertices[i].z;
    }
    for (double& c : centre)
        EXPECT_NEAR(c / ball.vertexCount, 0.0, 1.0);
    delete[] local;
    delete[] placed;
    const uint32_t skin = uint32_t(model.materialIndexOf("BOLATUNNEL"));
    ASSERT_EQ(ball.faceDataSize, 28u);
    for (uint32_t f = 0; f < ball.faceCount; ++f) {
        FaceMapping m;
        std::memcpy(&m, ball.faceData + 28 * f, 28);
        ASSERT_EQ(m.material, skin) << f;
    }
    model.unload();

    // One node per vertex, at rest, with two neighbours for each of its first eight faces.
    for (uint32_t i = 0; i < ball.vertexCount; ++i) {
        const SoftNode& n = s.nodes[i];
        ASSERT_EQ(n.position.x, ball.vertices[i].x) << i;
        ASSERT_EQ(n.position.y, ball.vertices[i].y) << i;
        ASSERT_EQ(n.velocity.x, 0.0f) << i;
        ASSERT_EQ(n.pending, 1) << i;
        int faces = 0;
        for (uint32_t f = 0; f < ball.faceCount; ++f)
            faces += ball.faces[f].a == i || ball.faces[f].b == i || ball.faces[f].c == i;
        ASSERT_EQ(n.neighbourCount, 2 * std::min(faces, 8)) << i;
    }
}

// start: the list's view (focal 512: side slope 0.5, near 1, far 65536, y scale 1.312), the
// target (scales 320 and 200 about (160, 100), 320 x 200, clip distances 1 and 65536, into the
// scene's frame), the overlay table bound, the angles and offsets at 0, the ball's skin in the
// slot of its material, the model let go and the sync toggle cleared.
TEST_F(Tunnel3DLoaded, StartSetsTheViewTargetTableAndSkin) {
    Tunnel3D& s = *scene;
    const int32_t skin = s.model.materialIndexOf("BOLATUNNEL");
    ASSERT_GE(skin, 0);
    renderList.setFrustum(100, 3, 9);
    renderList.setYScale(2);
    bindBlendTable(nullptr);
    s.angleA = s.angleB = s.angleC = s.texU = s.texV = 33;
    s.syncToggle = 1;
    s.start();
    const RenderTarget& t = s.target;
    expectView(t, {0.5f, 320.0f, 200.0f, s.buffers[0], s.buffers[Tunnel3D::kOverlayTable]});
    for (float v : {s.angleA, s.angleB, s.angleC, s.texU, s.texV})
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(t.textures[skin].pixels, s.bitmaps[1]->pixels);
    EXPECT_EQ(t.textures[skin].width, 256u);
    EXPECT_FALSE(s.model.loaded());
    EXPECT_EQ(s.syncToggle.load(), 0);
}

// The real ball's soft body over the first ball frames against the double-precision reference:
// the first frame pushes by the angles of the last tunnel frame, the next by 8 t, 6 t, 4 t; the
// waves spread over the mesh and the shape carries on. The faces are handed over far first,
// read from the nodes in place, and the stride is put back for the next user.
TEST_F(Tunnel3DLoaded, BallWobblesAsTheReferenceAndIsSortedFarFirst) {
    Tunnel3D& s = *scene;
    s.start();
    const MeshObject& ball = s.ball;
    SoftReference ref(ball.vertices, ball.vertexCount, ball.faces, ball.faceCount);
    frameAt(199.0f);
    frameAt(250.0f);
    ref.frame(2.6666667 * 199, 2.0 * 199, -3.3333333 * 199);
    frameAt(251.0f);
    ref.frame(8.0 * 250, 6.0 * 250, 4.0 * 250);
    double moved = 0;
    for (uint32_t i = 0; i < ball.vertexCount; ++i) {
        const float got[3] = {s.nodes[i].position.x, s.nodes[i].position.y, s.nodes[i].position.z};
        const float rest[3] = {ball.vertices[i].x, ball.vertices[i].y, ball.vertices[i].z};
        for (int k = 0; k < 3; ++k) {
            ASSERT_NEAR(got[k], ref.nodes[i].p[k], 0.01) << "node " << i << " axis " << k;
            moved = std::max(moved, std::fabs(ref.nodes[i].p[k] - rest[k]));
        }
    }
    EXPECT_GT(moved, 20.0) << "the pushes show";
    EXPECT_EQ(renderList.vertexStride, 12);
    const int n = renderList.faceCount();
    ASSERT_GT(n, 100);
    for (int k = 1; k < n; ++k)
        ASSERT_GE(depthKey(*renderList.faces[k - 1]), depthKey(*renderList.faces[k])) << k;
}
