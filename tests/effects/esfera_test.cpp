// The Esfera scene: its mesh names and face colours, the box test of the columns, the two-table
// light pass, the alternation with the previous scene's image and the white flash.
#include "effects/esfera/esfera.h"

#include "assets/data_source.h"
#include "assets/fatal_line.h"
#include "assets/palette.h"
#include "core/random.h"
#include "effects/grid_reference.h"
#include "fixed_track.h"
#include "memory_pictures.h"
#include "support/random_guard.h"
#include "support/scratch.h"
#include "render/render_list.h"
#include "scene3d/model_bytes.h"
#include "scene3d/track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace chunk3ds;

TEST(EsferaMeshes, NamesOfTheTwentyMeshes) {
    struct Case {
        int k;
        const char* name;
    };
    const Case cases[] = {{0, "Cel01"},  {1, "Cel02"},  {2, "Col01"},
                          {10, "Col09"}, {11, "Col010"}, {19, "Col018"}};
    for (const Case& c : cases) {
        char name[16];
        esferaMeshName(c.k, name, sizeof name);
        EXPECT_STREQ(name, c.name) << c.k;
    }
}

namespace {

// A model holding the 20 meshes, mesh k two faces (both windings) of one triangle at x = k,
// z = 10 in the show's space (the file has y and z exchanged), except the name left out.
Bytes3ds esferaFile(const std::string& missing = "") {
    Bytes3ds blocks;
    for (int k = 0; k < kEsferaMeshes; ++k) {
        char name[16];
        esferaMeshName(k, name, sizeof name);
        if (missing == name) continue;
        const float x = float(k);
        const Bytes3ds block = objectBlock(
            name, {chunk(TriMesh, {vertexList({{x, 10, 0}, {x + 1, 10, 0}, {x, 10, 1}}),
                                   faceList({{0, 1, 2, 0}, {0, 2, 1, 0}})})});
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    return chunk(Main, {chunk(ObjectMesh, {blocks})});
}

std::vector<uint8_t> greyPalette() {
    std::vector<uint8_t> p(768);
    for (int i = 0; i < 256; ++i)
        p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = uint8_t(63 - i / 4); // entry 252..255 black
    return p;
}

uint32_t faceColour(const MeshObject& m, uint32_t f) {
    uint32_t word;
    std::memcpy(&word, m.faceData + 4 * f, 4);
    return word;
}

} // namespace

TEST(EsferaMeshes, ShellsTakeTheRampByDrawsColumnsTheBlackest) {
    RandomStateGuard guard;
    const Bytes3ds file = esferaFile();
    Scene3D model;
    model.loadMemory(file.data(), uint32_t(file.size()));
    std::vector<uint8_t> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[i] = uint8_t(255 - i);
    const std::vector<uint8_t> pal = greyPalette();
    seedRandom(230);
    std::vector<int32_t> draws;
    for (int i = 0; i < 4; ++i)
        draws.push_back(showRandom());
    seedRandom(230);
    MeshObject meshes[kEsferaMeshes];
    buildEsferaMeshes(model, meshes, ramp.data(), pal.data());
    // Cel01's two faces, then Cel02's: one draw each, masked to the ramp's 256 entries.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(faceColour(meshes[i / 2], uint32_t(i % 2)), ramp[size_t(draws[i] & 255)]) << i;
    for (int k = 2; k < kEsferaMeshes; ++k) {
        EXPECT_EQ(faceColour(meshes[k], 0), 252u) << k; // the first of the black entries
        EXPECT_EQ(faceColour(meshes[k], 1), 252u) << k;
        EXPECT_EQ(meshes[k].boxMin.x, float(k));
        EXPECT_EQ(meshes[k].boxMax.x, float(k + 1));
    }
    EXPECT_EQ(meshes[0].faceDataSize, 4u);
}

TEST(EsferaMeshes, AMissingColumnIsFatalWithItsName) {
    const Bytes3ds file = esferaFile("Col010");
    EXPECT_FATAL_OUTPUT(
        {
            Scene3D model;
            model.loadMemory(file.data(), uint32_t(file.size()));
            std::vector<uint8_t> ramp(256, 1);
            const std::vector<uint8_t> pal = greyPalette();
            MeshObject meshes[kEsferaMeshes];
            buildEsferaMeshes(model, meshes, ramp.data(), pal.data());
        },
        errorLine(" 34: 3DS Error.", "Object \"Col010\" not found."));
}

TEST(EsferaLight, DarkenedByTheInverseLevelThenLaidOver) {
    // Tables with visible arithmetic: shade[b][j] = b + j, overlay[i][j] = 3 i + j (mod 256).
    std::vector<uint8_t> shade(65536), overlay(65536);
    for (int i = 0; i < 65536; ++i) {
        shade[i] = uint8_t((i >> 8) + (i & 255));
        overlay[i] = uint8_t(3 * (i >> 8) + (i & 255));
    }
    struct Case {
        uint8_t frame3d, level, tunnel, want;
    };
    const Case cases[] = {
        {10, 255, 7, 37},  // row 0: light 10, laid over 7: 30 + 7
        {10, 0, 7, 34},    // row 255: light (255 + 10) mod 256 = 9: 27 + 7
        {0, 200, 100, 9},  // row 55: light 55: 165 + 100 mod 256
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> f(64000, c.frame3d), l(64000, c.level), t(64000, c.tunnel);
        lightOverlay(f.data(), l.data(), shade.data(), overlay.data(), t.data());
        EXPECT_EQ(t[0], c.want) << int(c.level);
        EXPECT_EQ(t[63999], c.want);
    }
}

namespace {

// A scene from memory: a texture of one colour, identity tables, a camera at the origin looking
// down +z and the 20 meshes of esferaFile.
struct EsferaFrame : ::testing::Test {
    std::unique_ptr<Esfera> scene = std::make_unique<Esfera>();
    std::vector<uint8_t> screen = std::vector<uint8_t>(64000, 0xEE);
    std::vector<uint8_t> source = std::vector<uint8_t>(64000, 0x44);
    uint8_t* savedScreen = ScreenBuffer8;
    float savedClock = ShowClock;
    RandomStateGuard guard;

    void SetUp() override {
        ScreenBuffer8 = screen.data();
        createRenderList(1 << 16, 256, 256);
        Esfera& s = *scene;
        s.palette = newBlock(768, 0);
        const std::vector<uint8_t> pal = greyPalette();
        std::memcpy(s.palette, pal.data(), 768);
        s.palette[15] = 0, s.palette[16] = 32, s.palette[17] = 63; // entry 5
        s.buffers[0] = newBlock(64000, 0);
        s.buffers[Esfera::kOverlayTable] = newBlock(65536, 0);
        s.buffers[Esfera::kShadeTable] = newBlock(65536, 0);
        for (int i = 0; i < 65536; ++i) {
            s.buffers[Esfera::kOverlayTable][i] = uint8_t(i); // keeps the tunnel
            s.buffers[Esfera::kShadeTable][i] = uint8_t(i);   // keeps the colour
        }
        s.bitmaps[0] = newBitMap(256, 256, 77);
        s.cameraPosition = fixedTrack({0, 0, 0});
        s.cameraTarget = fixedTrack({0, 0, 100});
        s.cameraRoll = new Track;
        appendKey(*s.cameraRoll, TrackKey{});
        const Bytes3ds file = esferaFile();
        Scene3D model;
        model.loadMemory(file.data(), uint32_t(file.size()));
        s.ramp = newBlock(256, 9);
        buildEsferaMeshes(model, s.meshes, s.ramp, s.palette);
        s.start();
        s.sourceFrame = source.data();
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

uint32_t shown(int r, int g, int b) {
    return uint32_t(r * 4) << 16 | uint32_t(g * 4) << 8 | uint32_t(b * 4);
}

} // namespace

TEST_F(EsferaFrame, OddFramesShowThePreviousImageEvenTheTunnel) {
    EXPECT_EQ(ShowClock, 565.0f); // start's value, for the first frame only
    frameAt(3.5f);
    EXPECT_EQ(screen, source);
    frameAt(4.2f);
    EXPECT_EQ(screen[0], 77);
    EXPECT_EQ(screen[63999], 77);
    EXPECT_EQ(scene->buffers[Esfera::kTunnelImage][32000], 77);
    EXPECT_EQ(scene->flashTrigger, 1.0f);
}

TEST_F(EsferaFrame, WhiteFlashOverTwentyFramesThenThePalette) {
    frameAt(599.0f);
    frameAt(600.0f);
    EXPECT_EQ(DisplayPalette[5], shown(63, 63, 63)); // level 0: white
    // Fog 0 at the first frame: only the blocks round the forced centre node are fogged.
    EXPECT_EQ(scene->buffers[Esfera::kShadeLevels][0], 0);
    EXPECT_EQ(scene->buffers[Esfera::kShadeLevels][100 * 320 + 160], 255);
    for (int frame = 2; frame <= 20; ++frame)
        frameAt(600.0f + 0.01f * float(frame));
    // The 20th: level 242.25 of (0, 32, 63) towards white, truncated: (3.38, 33.66, 63).
    EXPECT_EQ(DisplayPalette[5], shown(3, 33, 63));
    frameAt(600.5f);
    EXPECT_EQ(DisplayPalette[5], shown(0, 32, 63));
    EXPECT_EQ(scene->flashCounter, 0.0f);
}

// The shells and the columns are handed over far first: meshes set at depths growing with their
// order of addition come out in the reverse order.
TEST_F(EsferaFrame, MeshesAreDrawnFarFirst) {
    for (int k = 0; k < kEsferaMeshes; ++k) {
        MeshObject& m = scene->meshes[k];
        for (uint32_t i = 0; i < m.vertexCount; ++i)
            m.vertices[i].z = 10.0f + 7.0f * float(k);
        boundingBox(m.vertexCount, m.vertices, m.boxMin, m.boxMax);
    }
    scene->renderMeshes(scene->ma);
    const int n = renderList.faceCount();
    ASSERT_GT(n, 2);
    EXPECT_GT(depthKey(*renderList.faces[0]), depthKey(*renderList.faces[n - 1]));
    for (int k = 1; k < n; ++k)
        EXPECT_GE(depthKey(*renderList.faces[k - 1]), depthKey(*renderList.faces[k])) << k;
}

TEST_F(EsferaFrame, AColumnWhoseBoxTestGives63IsNotAdded) {
    // Looking down +z from the origin every triangle at z = 10 is in view; of each mesh's two
    // faces one is culled by its winding.
    scene->renderMeshes(scene->ma);
    const int all = renderList.faceCount();
    // "Col05" (mesh 6) keeps its face in view, but two loose vertices stretch its box past
    // every plane (behind, beyond the far plane, to all sides): the box test gives 63 and the
    // column is left out, face and all. The shells are added whatever their box.
    MeshObject& col = scene->meshes[6];
    auto* v = new Vertex[5]{col.vertices[0], col.vertices[1], col.vertices[2],
                            {-1e5f, -1e5f, -10}, {1e6f, 1e6f, 1e5f}};
    delete[] col.vertices;
    col.vertices = v;
    col.vertexCount = 5;
    boundingBox(col.vertexCount, col.vertices, col.boxMin, col.boxMax);
    EXPECT_EQ(renderList.testBox(col), uint32_t(OutAll));
    scene->renderMeshes(scene->ma);
    EXPECT_EQ(renderList.faceCount(), all - 1);
    MeshObject& shell = scene->meshes[1];
    shell.boxMin = col.boxMin, shell.boxMax = col.boxMax;
    scene->renderMeshes(scene->ma);
    EXPECT_EQ(renderList.faceCount(), all - 1);
}

TEST_F(EsferaFrame, EndsAt900WithoutTheEvent) {
    frameAt(899.0f);
    EXPECT_EQ(scene->finished.load(), 0);
    frameAt(900.0f);
    EXPECT_EQ(scene->finished.load(), 1);
}

namespace {

constexpr double kTurnUnit = 2 * gridref::kPi / 256;

// A flight whose every part can show: the camera on curved tracks with several keys and a
// changing roll, a texture and three tables whose entries differ by position.
struct EsferaFlight : EsferaFrame {
    std::vector<uint8_t> texture = gridref::unevenTable(5), overlay = gridref::unevenTable(6),
                         shade = gridref::unevenTable(7);
    void SetUp() override {
        EsferaFrame::SetUp();
        Esfera& s = *scene;
        std::memcpy(s.bitmaps[0]->pixels, texture.data(), 65536);
        std::memcpy(s.buffers[Esfera::kOverlayTable], overlay.data(), 65536);
        std::memcpy(s.buffers[Esfera::kShadeTable], shade.data(), 65536);
        for (Track** t : {&s.cameraPosition, &s.cameraTarget, &s.cameraRoll})
            delete *t;
        s.cameraPosition =
            curvedTrack({{0, {-5, 2, -30}}, {40, {8, -6, -10}}, {80, {3, 9, 5}}, {200, {0, 0, 0}}});
        s.cameraTarget = curvedTrack({{0, {10, 20, 60}}, {100, {-20, 5, 90}}, {200, {6, 0, 100}}});
        s.cameraRoll = rollTrack({{0, 15.0f}, {60, -40.0f}, {200, 5.0f}});
    }
    Matrix34 cameraAt(int frame) const {
        return cameraMatrixAt(frame, scene->cameraPosition, scene->cameraTarget,
                              scene->cameraRoll, TrackMode::Repeat);
    }
    static bool sameMatrix(const Matrix34& a, const Matrix34& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
};

} // namespace

// Frame after frame, the tunnel's grid against the reference cast of each phase: the eye from
// the angles the previous frame stored (x: sin a1 cos a2 x 1500, y: cos a3 x 1550; then
// a1 = 8 t, a2 = 6 t, a3 = -10 t), always through the identity (Ma in phases 1 and 2, Mb in
// phase 3) while the meshes are seen through the camera at trunc(t - 600) (Mb in phase 2, Ma
// in phase 3); U0 = -5120 t until 650, then 1706.67 less every frame; the fog factor 0, then
// (t - 600) x 0.0004, then 0.04 - 0.02 cos(phi) with phi growing by 7.2 degrees a frame. From
// 600 the picture is the texture fogged through the shade table and lit by the 3D layer
// through both tables; from 650 the palette is set every frame.
TEST_F(EsferaFlight, TunnelCameraFogAndLightFollowThePhases) {
    const uint8_t* palette = scene->palette;
    double a1 = 0, a2 = 0, a3 = 0, phi = 0;
    float u0 = 0;
    for (float t : {10.0f, 600.0f, 620.5f, 660.0f, 661.7f, 700.0f}) {
        gridref::CastInput in{};
        in.eye = {float(std::sin(a1 * kTurnUnit) * std::cos(a2 * kTurnUnit) * 1500),
                  float(std::cos(a3 * kTurnUnit) * 1550), 0};
        a1 = 8.0 * t, a2 = 6.0 * t, a3 = -10.0 * t;
        in.frame = identityMatrix();
        in.radius = 2500;
        if (t < 650) {
            u0 = -5120.0f * t;
            in.shadeFactor = t < 600 ? 0.0f : -float((t - 600) * 0.0004);
        } else {
            u0 = float(double(u0) - 1706.6666666666667);
            in.shadeFactor = -float(0.04 - 0.02 * std::cos(phi * gridref::kPi / 180));
            phi += 7.2;
        }
        in.u0 = u0;
        std::memset(DisplayPalette, 0x5A, sizeof DisplayPalette);
        frameAt(t);
        EXPECT_EQ(gridref::compareCast(scene->grid, in, false, true), "") << "t " << t;
        EXPECT_FLOAT_EQ(scene->a3, float(-10.0 * t)) << t;
        EXPECT_FLOAT_EQ(scene->u0, u0) << t;
        if (t < 600) continue;
        const Matrix34 view = cameraAt(int(t - 600));
        const Matrix34& seen = t < 650 ? scene->mb : scene->ma;
        const Matrix34& cast = t < 650 ? scene->ma : scene->mb;
        EXPECT_TRUE(sameMatrix(seen, view)) << t;
        EXPECT_TRUE(sameMatrix(cast, identityMatrix())) << t;
        EXPECT_EQ(renderList.camera, &seen.m[0][0]) << t;
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const size_t p = size_t(y * 320 + x);
                const uint8_t level = gridref::levelAt(scene->grid, x, y);
                const uint8_t fogged =
                    shade[256 * level + gridref::texelAt(scene->grid, texture.data(), x, y)];
                const uint8_t light = shade[256 * (255 - level) + scene->buffers[0][p]];
                wrong += screen[p] != overlay[256 * light + fogged];
            }
        EXPECT_EQ(wrong, 0) << "t " << t;
        if (t < 650) continue;
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(DisplayPalette[i], shown(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]))
                << "t " << t << " colour " << i;
    }
}

// load on the forged data build: the face colour ramp starts at the palette's colour nearest
// to (63, 10, 10) (it runs towards (20, 10, 20)), the shells' faces take ramp colours, every face of the
// columns the palette's colour nearest to black, and the texture is 256x256.
TEST(EsferaLoad, LoadsItsRampMeshesAndTexture) {
    const std::filesystem::path data = dataBuildDir() / "velmora.dat";
    if (!std::filesystem::exists(data)) GTEST_SKIP() << "no data build (" << data << ")";
    RandomStateGuard random;
    dataSource.open(data.c_str(), "", 1);
    auto scene = std::make_unique<Esfera>();
    scene->load();
    const Esfera& s = *scene;
    auto distance = [&s](int index, int r, int g, int b) {
        const int d[3] = {s.palette[3 * index] - r, s.palette[3 * index + 1] - g,
                          s.palette[3 * index + 2] - b};
        return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    };
    // The first entry is the palette's colour nearest to the ramp's start.
    int nearestStart = 1 << 30;
    for (int i = 0; i < 256; ++i)
        nearestStart = std::min(nearestStart, distance(i, 63, 10, 10));
    EXPECT_EQ(distance(s.ramp[0], 63, 10, 10), nearestStart);
    EXPECT_LT(distance(s.ramp[0], 63, 10, 10), distance(s.ramp[0], 20, 10, 20));
    int nearestBlack = 1 << 30;
    for (int i = 0; i < 256; ++i)
        nearestBlack = std::min(nearestBlack, distance(i, 0, 0, 0));
    for (int k = 0; k < kEsferaMeshes; ++k) {
        const MeshObject& m = s.meshes[k];
        ASSERT_GT(m.faceCount, 0u) << k;
        for (uint32_t f = 0; f < m.faceCount; ++f) {
            const uint32_t colour = faceColour(m, f);
            if (k < kEsferaShells)
                ASSERT_NE(std::find(s.ramp, s.ramp + 256, uint8_t(colour)), s.ramp + 256) << k;
            else
                ASSERT_EQ(distance(int(colour), 0, 0, 0), nearestBlack) << k;
        }
    }
    EXPECT_EQ(s.bitmaps[0]->width, 256);
    EXPECT_EQ(s.bitmaps[0]->height, 256);
    destroy(*scene);
    dataSource.close();
}
