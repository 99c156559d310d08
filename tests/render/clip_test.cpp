#include "render/clip.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void expectPolygon(const ClipResult<ClipVertex>& r, const std::vector<ClipVertex>& expected) {
    ASSERT_EQ(r.count, int(expected.size()));
    for (int i = 0; i < r.count; ++i) {
        EXPECT_NEAR(r.vertices[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(r.vertices[i].y, expected[i].y, 1e-5f) << i;
        EXPECT_NEAR(r.vertices[i].z, expected[i].z, 1e-5f) << i;
        EXPECT_NEAR(r.vertices[i].w, expected[i].w, 1e-5f) << i;
    }
}

} // namespace

// One vertex behind the near plane: two intersections replace it, the output starting after
// the first input vertex. On the plane (d = 0) the vertex stays and the triangle only rotates.
TEST(Clip, NearPlaneCutsOneVertexOrKeepsOneOnThePlane) {
    ClipVertex in[kClipCapacity] = {{0, 0, 2, 2}, {1, 0, 2, 2}, {0, 1, 0, 0}}, work[kClipCapacity];
    expectPolygon(clipPolygon(3, in, work, 16, 1.0f, 100.0f),
                  {{1, 0, 2, 2}, {0.5f, 0.5f, 1, 1}, {0, 0.5f, 1, 1}, {0, 0, 2, 2}});

    ClipVertex onPlane[kClipCapacity] = {{0, 0, 2, 2}, {1, 0, 2, 2}, {0, 1, 1, 1}};
    expectPolygon(clipPolygon(3, onPlane, work, 16, 1.0f, 100.0f),
                  {{1, 0, 2, 2}, {0, 1, 1, 1}, {0, 0, 2, 2}});
}

// A triangle crossing the left, right and near planes (w = z): left, then right, then near.
TEST(Clip, TriangleCrossingTwoSidesAndNearBecomesTheExpectedQuad) {
    ClipVertex in[kClipCapacity] = {{-3, 0, 2, 2}, {3, 0, 2, 2}, {0, 1, 0.5f, 0.5f}};
    ClipVertex work[kClipCapacity];
    const float third = 2.0f / 3.0f;
    expectPolygon(clipPolygon(3, in, work, 1 | 2 | 16, 1.0f, 100.0f),
                  {{1, third, 1, 1}, {-1, third, 1, 1}, {-2, 0, 2, 2}, {2, 0, 2, 2}});
}

// The bottom and top planes, y = -w and y = w: a triangle reaching below and above the view
// loses both tips, the bottom plane cut first (giving (0.5, -2), B, C, (0, -2)), then the top
// (B, (0.5, 2), (0, 2), (0, -2), (0.5, -2)). Vertices on a plane stay; each pass starts after
// its first input vertex.
TEST(Clip, BottomAndTopPlanesCutTheTips) {
    ClipVertex in[kClipCapacity] = {{0, -4, 2, 2}, {1, 0, 2, 2}, {0, 4, 2, 2}}, work[kClipCapacity];
    expectPolygon(clipPolygon(3, in, work, 4 | 8, 1.0f, 100.0f),
                  {{1, 0, 2, 2}, {0.5f, 2, 2, 2}, {0, 2, 2, 2}, {0, -2, 2, 2}, {0.5f, -2, 2, 2}});
    ClipVertex onPlanes[kClipCapacity] = {{0, -2, 2, 2}, {1, 0, 2, 2}, {0, 2, 2, 2}};
    expectPolygon(clipPolygon(3, onPlanes, work, 4 | 8, 1.0f, 100.0f),
                  {{0, 2, 2, 2}, {0, -2, 2, 2}, {1, 0, 2, 2}});
}

// A triangle with one edge on the near plane and its third vertex behind it keeps only the two
// vertices of that edge: fewer than three, so nothing is left.
TEST(Clip, AnEdgeOnThePlaneAloneIsNothing) {
    ClipVertex in[kClipCapacity] = {{0, 0, 1, 1}, {1, 0, 1, 1}, {0, 1, 0.5f, 0.5f}};
    ClipVertex work[kClipCapacity];
    EXPECT_EQ(clipPolygon(3, in, work, 16, 1.0f, 100.0f).count, 0);
}

TEST(Clip, NothingLeftGivesZero) {
    // Marked for the near plane, but the target's nearClip lies beyond the whole triangle.
    ClipVertex in[kClipCapacity] = {{0, 0, 2, 2}, {1, 0, 2, 2}, {0, 1, 3, 3}}, work[kClipCapacity];
    EXPECT_EQ(clipPolygon(3, in, work, 16, 5.0f, 100.0f).count, 0);
    TexturedClipVertex t[kClipCapacity] = {
        {0, 0, 2, 2, 0, 0}, {1, 0, 2, 2, 0, 0}, {0, 1, 3, 3, 0, 0}};
    TexturedClipVertex tw[kClipCapacity];
    EXPECT_EQ(clipTexturedPolygon(3, t, tw, 32, 1.0f, 1.5f).count, 0);
}

TEST(Clip, ClipCodeZeroReturnsTheInput) {
    ClipVertex in[kClipCapacity] = {{0, 0, 2, 2}, {1, 0, 2, 2}, {0, 1, 0, 0}}, work[kClipCapacity];
    const ClipResult<ClipVertex> r = clipPolygon(3, in, work, 0, 1.0f, 100.0f);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.vertices, in);
}

// Texture coordinates blend with the same t as the position.
TEST(Clip, TexturedIntersectionsBlendUAndV) {
    TexturedClipVertex in[kClipCapacity] = {
        {0, 0, 2, 2, 0, 100}, {1, 0, 2, 2, 10, 50}, {0, 1, 0, 0, 20, 0}};
    TexturedClipVertex work[kClipCapacity];
    const ClipResult<TexturedClipVertex> r = clipTexturedPolygon(3, in, work, 16, 1.0f, 100.0f);
    ASSERT_EQ(r.count, 4);
    EXPECT_FLOAT_EQ(r.vertices[1].u, 15.0f); // halfway from (1,0,2) to (0,1,0)
    EXPECT_FLOAT_EQ(r.vertices[1].v, 25.0f);
    EXPECT_FLOAT_EQ(r.vertices[2].u, 10.0f); // halfway from (0,1,0) to (0,0,2)
    EXPECT_FLOAT_EQ(r.vertices[2].v, 50.0f);
}

// The textured clipper takes far before near, which changes where the output starts: on the
// edge (0,0,0)-(0.1,0,20) for the flat clipper, on (0.1,0,20)-(0,0.1,5) for the textured one.
TEST(Clip, PlaneOrderDiffersBetweenTheClippers) {
    ClipVertex flat[kClipCapacity] = {{0, 0, 0, 0}, {0.1f, 0, 20, 20}, {0, 0.1f, 5, 5}};
    TexturedClipVertex tex[kClipCapacity] = {
        {0, 0, 0, 0, 0, 0}, {0.1f, 0, 20, 20, 0, 0}, {0, 0.1f, 5, 5, 0, 0}};
    ClipVertex fw[kClipCapacity];
    TexturedClipVertex tw[kClipCapacity];
    const auto a = clipPolygon(3, flat, fw, 16 | 32, 1.0f, 10.0f);
    const auto b = clipTexturedPolygon(3, tex, tw, 16 | 32, 1.0f, 10.0f);
    ASSERT_EQ(a.count, b.count);
    ASSERT_EQ(a.count, 5);
    EXPECT_FLOAT_EQ(a.vertices[0].z, 10.0f);
    EXPECT_FLOAT_EQ(b.vertices[0].z, 10.0f);
    EXPECT_EQ(a.vertices[0].y, 0.0f);
    EXPECT_GT(b.vertices[0].y, 0.0f);
}
