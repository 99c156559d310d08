#include "effects/tunnelmo/tunnelmo.h"

#include "assets/files.h"
#include "core/scene.h"
#include "effects/common/model_textures.h"
#include "effects/memory_pictures.h"
#include "render/raster.h"
#include "render/render_target.h"

#include "render/render_list.h"
#include "scene3d/model_bytes.h"
#include "scene3d/track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace chunk3ds;

namespace {
Bytes3ds mappedMesh(const std::string& name) {
    return objectBlock(
        name, {chunk(TriMesh, {vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                               faceList({{0, 1, 2, 0}}), mappingList({{0, 0}, {1, 0}, {0, 1}})})});
}
Bytes3ds staticNode(const std::string& name) {
    return chunk(TrackInfo, {nodeName(name), trackKeys(PositionKeys, {{0, 0, {}, {0, 0, 0}}}),
                             trackKeys(RotationKeys, {{0, 0, {}, {0, 0, 0, 1}}}),
                             trackKeys(ScaleKeys, {{0, 0, {}, {1, 1, 1}}})});
}
} // namespace

TEST(TunnelMoMeshes, AiguaInAnyCaseBecomesTheWater) {
    for (const char* name : {"Aigua", "aIGUA", "AIGUA"}) {
        const Bytes3ds file =
            chunk(Main, {chunk(ObjectMesh, {mappedMesh("Tri"), mappedMesh(name)}),
                         chunk(KeyframerData, {frames(0, 100), staticNode("Tri")})});
        Scene3D model;
        model.loadMemory(file.data(), uint32_t(file.size()));
        MeshObject meshes[2];
        MeshObject water;
        EXPECT_EQ(collectTunnelMeshes(model, meshes, 2, water), 1) << name;
        EXPECT_EQ(water.faceCount, 1u) << name;
        EXPECT_EQ(water.faceDataSize, 28u);
        EXPECT_EQ(water.animated, 0u);
    }
}

TEST(TunnelMoMeshes, StaticMeshUsesTheCameraAlone) {
    Matrix34 camera = identityMatrix();
    camera.m[0][3] = 7; // a camera moved along x
    auto moved = std::make_unique<Track>();
    TrackKey key;
    key.value = {5, 0, 0};
    appendKey(*moved, key);
    MeshObject mesh;
    mesh.positionTrack = moved.release();
    for (uint32_t animated : {0u, 1u}) {
        mesh.animated = animated;
        const Matrix34 view = meshViewMatrix(camera, mesh, 0);
        EXPECT_FLOAT_EQ(view.m[0][3], animated ? 12.0f : 7.0f) << animated;
    }
}

namespace {
// The global render list made for one test and destroyed after it; one water triangle ahead of
// an identity camera.
struct TunnelMoFrame : ::testing::Test {
    std::unique_ptr<TunnelMo> scene = std::make_unique<TunnelMo>();
    void SetUp() override {
        createRenderList(1 << 16, 64, 64);
        renderList.setFrustum(450, 1, 2000);
        renderList.setYScale(1.312f);
        scene->camera = identityMatrix();
        MeshObject& w = scene->water;
        w.vertexCount = 3;
        w.vertices = new Vertex[3]{{-10, -10, 100}, {10, -10, 100}, {0, 10, 100}};
        w.faceCount = 1;
        w.faces = new Face[1]{{0, 1, 2}};
        allocFaceData(w, 28);
    }
    void TearDown() override { destroyRenderList(); }
    int waterFaces() const {
        int n = 0;
        for (int i = 0; i < renderList.faceCount(); ++i)
            n += (renderList.faces[i]->attributes >> 16 & 0xFF) == ModePerspectiveDepthBlend;
        return n;
    }
};
} // namespace

TEST_F(TunnelMoFrame, WaterOnlyFromFrame750) {
    scene->addFaces(749.9f);
    EXPECT_EQ(waterFaces(), 0);
    scene->addFaces(750.0f);
    EXPECT_EQ(waterFaces(), 1);
}

namespace {
Track* oneKeyTrack(Vector3 value) {
    auto* t = new Track;
    TrackKey k;
    k.value = value;
    appendKey(*t, k);
    return t;
}
void setTriangles(MeshObject& m, std::initializer_list<Vertex> corners) {
    m.release();
    m.vertexCount = uint32_t(corners.size());
    m.vertices = new Vertex[corners.size()];
    std::copy(corners.begin(), corners.end(), m.vertices);
    m.faceCount = m.vertexCount / 3;
    m.faces = new Face[m.faceCount];
    for (uint32_t f = 0; f < m.faceCount; ++f)
        m.faces[f] = {uint16_t(3 * f), uint16_t(3 * f + 1), uint16_t(3 * f + 2)};
    allocFaceData(m, 28); // u, v 0 and material 0 on every face
    boundingBox(m.vertexCount, m.vertices, m.boxMin, m.boxMax);
}
} // namespace

// A wall at depth 100 and two water triangles, one in front of it (depth 50, left of the
// centre) and one behind it (depth 200); every texel is 10 and the mix table gives 99 for
// (10, 10). In the depth phase the water is drawn last through the table where it is in front
// only, and the depth buffer is cleared to 65536 / 2000 = 32.768 where nothing is drawn. The
// painter's phase clears nothing.
TEST_F(TunnelMoFrame, DepthPhaseLaysTheWaterOverThroughTheMixTable) {
    std::vector<uint8_t> texture(65536, 10), table(65536, 0), screen(64000, 0);
    table[10 * 256 + 10] = 99;
    uint8_t* savedScreen = ScreenBuffer8;
    const float savedClock = ShowClock;
    const RasterState savedRaster = rasterState; // the target and table bound below
    ScreenBuffer8 = screen.data();
    TunnelMo& s = *scene;
    s.buffers[0] = newBlock(64000, 0); // cleared: fresh memory may hold anything, 99 too
    // The scene's own view: the list's frustum and y scale too, whatever an earlier test left.
    initModelView(s.target, {s.focal, s.nearPlane, s.farPlane, s.scaleX, s.scaleY}, s.buffers[0]);
    s.target.setTexture(0, texture.data(), 256, 256, 264);
    bindBlendTable(table.data());
    s.target.bindTarget();
    s.cameraPosition = oneKeyTrack({0, 0, 0});
    s.cameraTarget = oneKeyTrack({0, 0, 5});
    s.cameraRoll = oneKeyTrack({0, 0, 0});
    setTriangles(s.meshes[0], {{-30, -30, 100}, {30, -30, 100}, {0, 30, 100}});
    s.meshCount = 1;
    setTriangles(s.water, {{-6, -4, 50}, {-2, -4, 50}, {-4, 2, 50}, {2, -4, 200}, {6, -4, 200},
                           {4, 2, 200}});

    ShowClock = 800;
    s.drawFrame();
    int mixed = 0, mixedRight = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (screen[size_t(y * 320 + x)] == 99) {
                ++mixed;
                mixedRight += x >= 160;
            }
    EXPECT_GT(mixed, 50);
    EXPECT_EQ(mixedRight, 0); // the water behind the wall stays hidden
    EXPECT_EQ(screen[100 * 320 + 165], 10); // the wall where the far water lies
    EXPECT_FLOAT_EQ(s.target.depth[0], 32.768f);
    EXPECT_FLOAT_EQ(s.target.depth[199 * 320 + 319], 32.768f);

    s.target.depth[0] = 7.0f;
    ShowClock = 700;
    s.drawFrame();
    EXPECT_EQ(s.target.depth[0], 7.0f);
    EXPECT_EQ(std::count(screen.begin(), screen.end(), uint8_t(99)), 0);

    // The water is not culled: a triangle turned away from the camera is laid over as well.
    setTriangles(s.water, {{-6, 8, 50}, {-4, 14, 50}, {-2, 8, 50}});
    ShowClock = 800;
    s.drawFrame();
    EXPECT_GT(std::count(screen.begin(), screen.end(), uint8_t(99)), 20);

    destroy(s);
    rasterState = savedRaster;
    ScreenBuffer8 = savedScreen;
    ShowClock = savedClock;
}
