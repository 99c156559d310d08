#include "scene3d/mesh.h"

#include "scene3d/model_bytes.h"
#include "scene3d/track.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace chunk3ds;

namespace {
struct Loaded {
    Scene3D scene;
    explicit Loaded(const Bytes3ds& bytes) {
        scene.loadMemory(bytes.data(), uint32_t(bytes.size()));
    }
};

FaceMapping mappingOf(const uint8_t* records, uint32_t recordSize, size_t face) {
    FaceMapping m;
    std::memcpy(&m, records + face * recordSize, sizeof m);
    return m;
}

// count keys ten frames apart; rotations of a quarter turn about the file's z.
Bytes3ds keys(uint16_t id, int count) {
    std::vector<KeyBytes> k;
    for (int i = 0; i < count; ++i) {
        std::vector<float> value = {float(i), 0, 0};
        if (id == RotationKeys) value = {1.5707964f, 0, 0, 1};
        k.push_back({uint32_t(10 * i), 0, {}, value});
    }
    return trackKeys(id, k);
}

// A mesh with local axes (file axes, origin 10, 20, 30) and a pivot, and its three tracks.
Bytes3ds trackedMesh(int positionKeys, int rotationKeys, int scaleKeys) {
    Bytes3ds axes = chunk(Matrix, {f32le({1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30})});
    Bytes3ds node =
        chunk(TrackInfo, {nodeName("Tri"), chunk(PivotPoint, {f32le({0.5f, 0, 0})}),
                          keys(PositionKeys, positionKeys), keys(RotationKeys, rotationKeys),
                          keys(ScaleKeys, scaleKeys)});
    return meshFile({vertexList({{11, 22, 33}, {12, 22, 33}, {11, 23, 34}}),
                     faceList({{0, 1, 2, 0}}), mappingList({{0, 0}, {1, 0}, {0, 1}}), axes},
                    {}, chunk(KeyframerData, {frames(0, 100), node}));
}
} // namespace

TEST(SceneModel, VerticesHaveYAndZExchanged) {
    Loaded l(meshFile({vertexList({{1, 2, 3}, {-4, 5.5f, 6}})}));
    std::unique_ptr<Vertex[]> v(l.scene.readVertices("Tri"));
    ASSERT_EQ(l.scene.lastCount, 2u);
    EXPECT_EQ(v[0].x, 1);
    EXPECT_EQ(v[0].y, 3);
    EXPECT_EQ(v[0].z, 2);
    EXPECT_EQ(v[1].y, 6);
    EXPECT_EQ(v[1].z, 5.5f);
}

TEST(SceneModel, LocalSpaceRemovesTheAxesOriginAndPivot) {
    Loaded l(trackedMesh(2, 1, 1));
    std::unique_ptr<Vertex[]> v(l.scene.readVertices(0, VertexFlags::ToLocalSpace));
    // (11, 22, 33) in the file is read as (11, 33, 22); less the origin (10, 30, 20) that is
    // (1, 3, 2); less the pivot 0.5 along x.
    EXPECT_FLOAT_EQ(v[0].x, 0.5f);
    EXPECT_FLOAT_EQ(v[0].y, 3);
    EXPECT_FLOAT_EQ(v[0].z, 2);
    // Axes of length 2 divide by their squared length: the inverse of the scaled axes.
    Bytes3ds scaled = chunk(Matrix, {f32le({2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0})});
    Loaded s(meshFile({vertexList({{4, 5, 6}}), scaled}));
    std::unique_ptr<Vertex[]> w(s.scene.readVertices(0, VertexFlags::ToLocalSpace));
    EXPECT_FLOAT_EQ(w[0].x, 2);
    EXPECT_FLOAT_EQ(w[0].y, 6);
    EXPECT_FLOAT_EQ(w[0].z, 5);
}

TEST(SceneModel, FacesKeepFileOrder) {
    Loaded l(meshFile(
        {vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), faceList({{2, 0, 1, 7}, {0, 1, 2, 0}})}));
    std::unique_ptr<Face[]> f(l.scene.readFaces("Tri"));
    ASSERT_EQ(l.scene.lastCount, 2u);
    EXPECT_EQ(f[0].a, 2);
    EXPECT_EQ(f[0].b, 0);
    EXPECT_EQ(f[0].c, 1);
}

TEST(SceneModel, MappingWrapsAndScalesToTexels) {
    struct Case {
        float u[3];
        uint16_t flags;
        float want[3];
    };
    const Case cases[] = {
        {{0.9f, 0.1f, 0.95f}, FaceWrapU, {230.4f, 281.6f, 243.2f}}, // d = 0.85: +1 below 0.5
        {{0.9f, 0.1f, 0.95f}, 0, {230.4f, 25.6f, 243.2f}},          // no flag: as stored
        {{0.9f, 0.1f, 0.9f}, FaceWrapU, {230.4f, 25.6f, 230.4f}},   // d = 0.8: not above 0.8
        {{2.0f, 0.1f, 0.2f}, FaceWrapU, {512, 537.6f, 563.2f}},     // d = 1.9: +2 (ceil d)
        // The boundary itself, in single precision: d = 0.8 exactly is not above 0.8, the next
        // float is; a corner at exactly 0.5 is not below 0.5 and stays.
        {{0.0f, 0.8f, 0.25f}, FaceWrapU, {0, 204.8f, 64}},
        {{0.0f, 0.80000007f, 0.25f}, FaceWrapU, {256, 204.80002f, 320}},
        {{0.95f, 0.5f, 0.1f}, FaceWrapU, {243.2f, 128, 281.6f}},
    };
    for (const Case& c : cases) {
        Loaded l(
            meshFile({vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), faceList({{0, 1, 2, c.flags}}),
                      mappingList({{c.u[0], 0.25f}, {c.u[1], 0.5f}, {c.u[2], 1}})}));
        std::unique_ptr<uint8_t[]> records(l.scene.readMapping("Tri", 28, 3));
        FaceMapping m = mappingOf(records.get(), 28, 0);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(m.u[k], c.want[k]) << c.u[0] << " " << k;
        EXPECT_FLOAT_EQ(m.v[0], 192); // 256 - 256·v
        EXPECT_FLOAT_EQ(m.v[2], 0);
        EXPECT_EQ(m.material, 3u);
    }
    // The v flag corrects v the same way, and leaves u alone.
    Loaded l(
        meshFile({vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), faceList({{0, 1, 2, FaceWrapV}}),
                  mappingList({{0.9f, 0.9f}, {0.1f, 0.1f}, {0.95f, 0.95f}})}));
    std::unique_ptr<uint8_t[]> records(l.scene.readMapping("Tri", 28, 0));
    FaceMapping m = mappingOf(records.get(), 28, 0);
    EXPECT_FLOAT_EQ(m.u[1], 25.6f);
    EXPECT_FLOAT_EQ(m.v[1], 256 - 281.6f);
}

TEST(SceneModel, FaceMaterialsFromGroups) {
    Bytes3ds materials = join({material("A"), material("B"), material("C")});
    Loaded l(meshFile({vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                       faceList({{0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 0}},
                                {faceMaterial("B", {1, 3}), faceMaterial("C", {2, 3})}),
                       mappingList({{0, 0}, {0, 0}, {0, 0}})},
                      materials));
    // Face 0 is in no group: the first group's material. Face 3 is in both: the first.
    const uint16_t want[4] = {1, 1, 2, 1};
    std::unique_ptr<uint8_t[]> records(l.scene.readMapping(0, 32, MaterialFromGroups));
    for (uint16_t f = 0; f < 4; ++f) {
        EXPECT_EQ(l.scene.faceMaterial("tri", f), want[f]) << f;
        EXPECT_EQ(mappingOf(records.get(), 32, f).material, want[f]) << f;
    }
    Loaded none(meshFile({faceList({{0, 0, 0, 0}})}));
    EXPECT_EQ(none.scene.faceMaterial(0, 0), 0);
}

TEST(SceneModel, PrepareMeshStaticOrAnimated) {
    struct Case {
        int position, rotation, scale;
        uint32_t animated;
    };
    const Case cases[] = {
        {1, 1, 1, 0}, // one key each: static, tracks emptied, scene space
        {2, 0, 1, 0}, // no rotation keys: static whatever the position does
        {2, 1, 1, 1}, // a moving position: local space
        {1, 3, 1, 1},
    };
    for (const Case& c : cases) {
        Loaded l(trackedMesh(c.position, c.rotation, c.scale));
        MeshObject mesh;
        prepareMesh(l.scene, 0, mesh);
        EXPECT_EQ(mesh.animated, c.animated) << c.position << c.rotation << c.scale;
        EXPECT_EQ(mesh.vertexCount, 3u);
        EXPECT_EQ(mesh.faceCount, 1u);
        EXPECT_EQ(mesh.faceDataSize, 28u);
        ASSERT_NE(mesh.faceData, nullptr);
        if (c.animated) {
            EXPECT_FLOAT_EQ(mesh.vertices[0].x, 0.5f); // local space
            EXPECT_FLOAT_EQ(mesh.boxMax.x, 1.5f);
        } else {
            EXPECT_FLOAT_EQ(mesh.vertices[0].x, 11); // scene space
            EXPECT_FLOAT_EQ(mesh.boxMin.y, 33);
            EXPECT_FLOAT_EQ(mesh.boxMax.y, 34);
            for (Track* t : {mesh.positionTrack, mesh.rotationTrack, mesh.scaleTrack})
                if (t) {
                    EXPECT_EQ(t->keyCount(), 0);
                }
        }
        mesh.release();
        mesh.release(); // twice is safe
        EXPECT_EQ(mesh.vertices, nullptr);
        EXPECT_EQ(mesh.faceCount, 0u);
    }
}

TEST(SceneModel, BoundingBoxAndMovedMeshes) {
    Vertex v[3] = {{1, -2, 3}, {-1, 5, 0}, {4, 0, -7}};
    Vector3 lo, hi;
    boundingBox(3, v, lo, hi);
    EXPECT_EQ(lo.x, -1);
    EXPECT_EQ(lo.y, -2);
    EXPECT_EQ(lo.z, -7);
    EXPECT_EQ(hi.x, 4);
    EXPECT_EQ(hi.y, 5);
    EXPECT_EQ(hi.z, 3);
    boundingBox(0, nullptr, lo, hi);
    EXPECT_EQ(hi.x, 0);

    Loaded l(trackedMesh(2, 1, 1));
    MeshObject a;
    prepareMesh(l.scene, 0, a);
    MeshObject b = std::move(a);
    EXPECT_EQ(a.vertices, nullptr);
    EXPECT_EQ(b.vertexCount, 3u);
    allocFaceData(b, 4);
    EXPECT_EQ(b.faceDataSize, 4u);
    EXPECT_EQ(b.faceData[0], 0);
}
