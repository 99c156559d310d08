#include "effects/tunnelmo/tunnelmo.h"

#include "render/render_list.h"
#include "scene3d/model_bytes.h"
#include "scene3d/track.h"

#include <gtest/gtest.h>

#include <memory>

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
