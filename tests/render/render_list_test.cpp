#include "render/render_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A list with the defaults (slope 2, near 1, far 10000), identity camera.
class List : public ::testing::Test {
  protected:
    RenderList list;
    void SetUp() override { list.create(1 << 16, 64, 64); }

    const TriangleRecord& triangle(int i) const {
        return static_cast<const TriangleRecord&>(*list.faces[i]);
    }
    uint32_t clipCode(int i) const {
        return list.faces[i]->kind == ClippedTriangleKind
                   ? static_cast<const ClippedTriangleRecord&>(*list.faces[i]).clipCode
                   : 0;
    }
};

} // namespace

// A point exactly on a plane (x = w) is outside; dropped points still take a face attribute.
TEST_F(List, VisiblePointsDropThoseOnOrOutsideAPlaneAndKeepTheAttributeCursor) {
    const float points[] = {0, 0, 5, 10, 0, 5, 9.99f, 0, 5, 0, 0, 1, 0, 0, 10000, 0, 0, 9999};
    list.setFaceAttributes(100, 4);
    list.addVisiblePoints(6, points, attributeWord(ModeDot));
    ASSERT_EQ(list.faceCount(), 3);
    const uintptr_t expected[] = {100, 108, 120};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.faces[i]->kind, VisiblePointKind);
        EXPECT_EQ(list.faces[i]->faceAttribute, expected[i]);
    }
    list.addPoints(2, points + 3, attributeWord(ModeSprite)); // no tests at all
    EXPECT_EQ(list.faceCount(), 5);
    EXPECT_EQ(list.faces[3]->kind, PointKind);
}

TEST_F(List, TrianglesAreClassifiedAgainstTheFrustum) {
    struct Case {
        const char* name;
        float v[9];
        int records;
        uint32_t clipCode;
    } cases[] = {
        {"inside", {0, 0, 5, 1, 0, 5, 0, 1, 5}, 1, 0},
        {"one vertex at near", {0, 0, 5, 1, 0, 5, 0, 1, 1}, 1, OutNear},
        {"beyond far", {0, 0, 1e5f, 1, 0, 1e5f, 0, 1, 1e5f}, 0, 0},
        {"across left and top", {-30, 0, 5, 0, 30, 5, 1, 0, 5}, 1, OutLeft | OutTop},
        {"wholly right", {11, 0, 5, 12, 0, 5, 20, 1, 5}, 0, 0},
        {"not finite", {0, 0, 5, NAN, 0, 5, 0, 1, 5}, 0, 0},
    };
    for (const Case& c : cases) {
        list.beginFrame();
        list.addTriangles(1, c.v, attributeWord(ModeFlat));
        ASSERT_EQ(list.faceCount(), c.records) << c.name;
        if (c.records) {
            EXPECT_EQ(list.faces[0]->kind, c.clipCode ? ClippedTriangleKind : TriangleKind);
            EXPECT_EQ(clipCode(0), c.clipCode) << c.name;
            EXPECT_EQ(triangle(0).v[1].w, 2.0f * c.v[5]) << c.name;
        }
    }
}

// D = a·(b×c): counter-clockwise on screen is D >= 0. Edge-on (D = 0) is kept by the first
// mode and culled by the second; the third culls everything.
TEST_F(List, CullModesKeepOneWindingEach) {
    const float ccw[] = {0, 0, 5, 1, 0, 5, 0, 1, 5};  // D = 5 > 0
    const float cw[] = {0, 0, 5, 0, 1, 5, 1, 0, 5};   // D < 0
    const float edge[] = {0, 0, 5, 0, 0, 6, 0, 0, 7}; // collinear with the eye: D = 0
    struct Case {
        CullMode mode;
        int kept[3];
    } cases[] = {{CullNone, {1, 1, 1}},
                 {CullKeepPositive, {1, 0, 1}},
                 {CullKeepNegative, {0, 1, 0}},
                 {CullAll, {0, 0, 0}}};
    for (const Case& c : cases) {
        int i = 0;
        for (const float* t : {ccw, cw, edge}) {
            list.beginFrame();
            list.addTriangles(1, t, attributeWord(ModeFlat, c.mode));
            EXPECT_EQ(list.faceCount(), c.kept[i]) << std::hex << c.mode << " " << i;
            ++i;
        }
    }
}

// With a stride of 72 bytes, triangle i starts at i × 216 and its corners at +0, +12, +24.
TEST_F(List, VertexStrideSpacesTheTriangles) {
    std::vector<float> data(2 * 54, -1.0f);
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                data[i * 54 + k * 3 + c] = float(i * 10 + k) + (c == 2 ? 5.0f : 0.0f);
    list.setVertexStride(72);
    list.addTriangles(2, data.data(), attributeWord(ModeFlat));
    ASSERT_EQ(list.faceCount(), 2);
    EXPECT_EQ(triangle(1).v[2].x, 12.0f);
    EXPECT_EQ(triangle(1).v[2].z, 17.0f);
}

// A mesh's faces are classified from shared vertex codes; the k-th face gets the k-th face
// attribute whether or not it is stored, and a face naming a missing vertex is skipped.
TEST_F(List, MeshFacesShareVerticesAndAttributes) {
    const float vertices[] = {0, 0, 5, 1, 0, 5, 0, 1, 5, 0, 0, 1e5f, 1, 0, 1e5f, 0, 0, 0.5f};
    const Face faces[] = {{0, 1, 2}, {3, 4, 3}, {0, 2, 1}, {0, 1, 9}, {0, 1, 5}};
    list.setYScale(2.0f);
    list.setFaceAttributes(1000, 28);
    list.addMesh(5, faces, 6, vertices, attributeWord(ModePerspectiveDepth, CullKeepPositive));
    ASSERT_EQ(list.faceCount(), 2);
    EXPECT_EQ(list.faces[0]->faceAttribute, 1000u);
    EXPECT_EQ(triangle(0).v[2].y, 2.0f); // times yScale
    EXPECT_EQ(list.faces[1]->faceAttribute, 1000u + 4 * 28);
    EXPECT_EQ(clipCode(1), uint32_t(OutNear));
    EXPECT_EQ(list.faces[0]->attributes, 0x1420000u);
}

TEST_F(List, TestBoxReportsThePlanesTheBoxCrosses) {
    struct Case {
        float box[6];
        uint32_t code;
    } cases[] = {
        {{-1, -1, 4, 1, 1, 6}, 0},
        {{-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 6}, OutNear},
        {{-100, -1, 4, 1, 1, 6}, OutLeft},
        {{-1e5f, -1e5f, -1e5f, 1e5f, 1e5f, 1e5f}, OutAll},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list.testBox(c.box), c.code);
        EXPECT_EQ(list.planeMask, c.code);
    }
    list.beginFrame();
    EXPECT_EQ(list.planeMask, uint32_t(OutAll));
}

// The box is tested as the camera matrix alone maps it, without the list's y scale: at z 4..6
// (w = 8..12) a box at y 5..7 lies inside whatever the scale (scaled by 2 it would cross the
// top), and one at y 9..10 crosses the top (scaled by 0.5 it would not).
TEST_F(List, TestBoxIgnoresTheYScale) {
    struct Case {
        float yScale;
        float box[6];
        uint32_t code;
    } cases[] = {
        {2.0f, {-1, 5, 4, 1, 7, 6}, 0},
        {0.5f, {-1, 9, 4, 1, 10, 6}, OutTop},
        {1.312f, {-1, -7.5f, 4, 1, -5, 6}, 0},
    };
    for (const Case& c : cases) {
        list.setYScale(c.yScale);
        EXPECT_EQ(list.testBox(c.box), c.code) << c.yScale;
    }
}

// Only the planes of the box test are tested by addTriangles.
TEST_F(List, PlaneMaskLimitsTheTestedPlanes) {
    const float box[] = {-100, -1, 4, 1, 1, 6};
    const float t[] = {-30, 0, 5, 0, 30, 5, 1, 0, 5}; // crosses left and top
    list.testBox(box);
    list.addTriangles(1, t, attributeWord(ModeFlat));
    ASSERT_EQ(list.faceCount(), 1);
    EXPECT_EQ(clipCode(0), uint32_t(OutLeft));
}

// Keys (z averages) 10.0 and 10.6 differ to the sort; far first is decreasing depth.
TEST_F(List, SortFacesFarFirstAndNearFirst) {
    list.sortFaces(1);
    EXPECT_EQ(list.faceCount(), 0);
    const float points[] = {0, 0, 10.6f, 0, 0, 30, 0, 0, 10, 0, 0, 2};
    list.addPoints(4, points, attributeWord(ModeDot));
    list.sortFaces(1);
    std::vector<float> z;
    for (int i = 0; i < 4; ++i)
        z.push_back(depthKey(*list.faces[i]));
    EXPECT_EQ(z, (std::vector<float>{30, 10.6f, 10, 2}));
    list.sortFaces(0);
    z.clear();
    for (int i = 0; i < 4; ++i)
        z.push_back(depthKey(*list.faces[i]));
    EXPECT_EQ(z, (std::vector<float>{2, 10, 10.6f, 30}));
}

TEST_F(List, DepthKeyOfATriangleIsTheThirdOfItsZSum) {
    const float t[] = {0, 0, 3, 1, 0, 4, 0, 1, 6};
    list.addTriangles(1, t, attributeWord(ModeFlat));
    EXPECT_EQ(depthKey(*list.faces[0]), (6.0f + 4.0f + 3.0f) * 0.33333334f);
}

// A full pointer array or pool drops further faces and counts them; the list stays usable.
TEST_F(List, OverflowDropsAndCountsFurtherFaces) {
    const float t[] = {0, 0, 5, 1, 0, 5, 0, 1, 5};
    std::vector<float> many;
    for (int i = 0; i < 70; ++i)
        many.insert(many.end(), t, t + 9);
    list.addTriangles(70, many.data(), attributeWord(ModeFlat));
    EXPECT_EQ(list.faceCount(), 64);
    EXPECT_EQ(list.droppedFaces, 6);

    RenderList small;
    small.create(sizeof(TriangleRecord) * 3 + 8, 100, 0);
    small.addTriangles(5, many.data(), attributeWord(ModeFlat));
    EXPECT_EQ(small.faceCount(), 3);
    EXPECT_EQ(small.droppedFaces, 2);
    small.beginFrame();
    EXPECT_EQ(small.droppedFaces, 0);
}

TEST_F(List, NonFiniteCameraSkipsEverything) {
    float camera[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, NAN};
    const float t[] = {0, 0, 5, 1, 0, 5, 0, 1, 5};
    const Face f = {0, 1, 2};
    const float box[] = {-1, -1, 4, 1, 1, 6};
    list.setCamera(camera);
    list.addTriangles(1, t, attributeWord(ModeFlat));
    list.addMesh(1, &f, 3, t, attributeWord(ModeFlat));
    list.addPoints(1, t, attributeWord(ModeDot));
    EXPECT_EQ(list.faceCount(), 0);
    EXPECT_EQ(list.testBox(box), uint32_t(OutAll));
}

// setFaceMapping stores u of the three corners, then v, then the slot; setFaceColour a word.
// The mesh vertices four at a time against the one-at-a-time twin, byte for byte: random points
// through a turned, scaled camera with a y scale, points exactly on each plane (x = ±w, y = ±w,
// z = near, z = far), infinities and NaN in any coordinate, a stride wider than a vertex, and
// counts that end inside a group of four.
TEST_F(List, MeshVerticesFourAtATimeMatchTheirTwin) {
    const float matrix[12] = {0.8f, -0.6f, 0.1f, 3, 0.6f, 0.8f, -0.2f, -7, 0.05f, 0.2f, 0.97f, 40};
    list.setFrustum(128, 5, 900);
    list.setYScale(1.2f);
    list.setVertexStride(16);
    const float inf = INFINITY, nan = NAN;
    std::vector<float> v;
    uint32_t seed = 7;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(int32_t(seed >> 8) % 4000) * 0.25f - 500.0f;
    };
    for (int k = 0; k < 200; ++k)
        v.insert(v.end(), {next(), next(), next(), 0});
    // identity camera: on the planes exactly (slope 2 at focal 128)
    const float special[][3] = {{20, 0, 10},  {-20, 0, 10}, {0, 20, 10},  {0, -20, 10},
                                {0, 0, 5},    {0, 0, 900},  {inf, 0, 10}, {0, -inf, 10},
                                {0, 0, nan},  {nan, 1, 2},  {1, inf, -inf}, {0, 0, 0}};
    for (const auto& p : special)
        v.insert(v.end(), {p[0], p[1], p[2], 0});
    const uint32_t count = uint32_t(v.size() / 4);
    std::vector<RenderList::MeshVertex> fast(count), plain(count);
    for (const float* camera : {static_cast<const float*>(nullptr), matrix}) {
        list.setCamera(camera);
        for (uint32_t n : {count, count - 1, count - 2, count - 3, 3u}) {
            std::memset(fast.data(), 0x5a, sizeof(RenderList::MeshVertex) * count);
            std::memset(plain.data(), 0x5a, sizeof(RenderList::MeshVertex) * count);
            list.cameraVertices(v.data(), n, fast.data());
            list.cameraVerticesPlain(v.data(), n, plain.data());
            EXPECT_EQ(0, std::memcmp(fast.data(), plain.data(), sizeof(RenderList::MeshVertex) * count))
                << n << (camera ? " turned" : " identity");
        }
    }
    list.setCamera(nullptr); // the identity: the points on the planes carry their codes
    list.cameraVertices(v.data(), count, fast.data());
    const uint32_t first = 200;
    EXPECT_EQ(fast[first + 0].code, uint32_t(OutRight));
    EXPECT_EQ(fast[first + 1].code, uint32_t(OutLeft));
    EXPECT_EQ(fast[first + 4].code, uint32_t(OutNear));
    EXPECT_EQ(fast[first + 5].code, uint32_t(OutFar));
    EXPECT_EQ(fast[first + 6].code, 64u); // not finite: nothing else
}

TEST(FaceRecords, MappingAndColourFillTheMeshRecords) {
    MeshObject mesh;
    mesh.faceCount = 2;
    allocFaceData(mesh, 28);
    setFaceMapping(mesh, 1, 7, 1, 2, 3, 4, 5, 6);
    setFaceMapping(mesh, 2, 9, 0, 0, 0, 0, 0, 0); // no such face
    FaceMapping m;
    std::memcpy(&m, mesh.faceData + 28, sizeof m);
    EXPECT_EQ(m.u[0], 1.0f);
    EXPECT_EQ(m.u[2], 5.0f);
    EXPECT_EQ(m.v[0], 2.0f);
    EXPECT_EQ(m.v[2], 6.0f);
    EXPECT_EQ(m.material, 7u);

    allocFaceData(mesh, 4);
    setFaceColour(mesh, 1, 0xC8);
    uint32_t word;
    std::memcpy(&word, mesh.faceData + 4, 4);
    EXPECT_EQ(word, 0xC8u);
    setFaceMapping(mesh, 0, 1, 1, 1, 1, 1, 1, 1); // records too small: left alone
    std::memcpy(&word, mesh.faceData, 4);
    EXPECT_EQ(word, 0u);
}
