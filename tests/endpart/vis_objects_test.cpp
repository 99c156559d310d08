/*
 * Checks the tracer's objects one at a time and then its search paths. The objects are spheres,
 * cylinders along x, y and z, planes, prisms, intersections and differences. A parameterized table
 * asks each object about one ray in two ways: the general intersect, and the primary path after
 * prepareForEye. Both answers must match the expected hit and near and far distances. Table-driven
 * tests then cover normals, checkerboard colours and light blocking along a segment. Finally, the
 * fast searches (the primary run followed by the leftover objects, and the four-wide VisLanes) are
 * compared pixel by pixel with the one-ray loops nearestPrimaryHit and nearestHit. Combined
 * objects hold raw operand pointers, so their operands must outlive them.
 */
#include "endpart/vis_objects.h"

#include "endpart/vis_lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Make = std::function<std::unique_ptr<TVisualize>()>;

// Operands of the combined objects live as long as the test program.
TVisualize* operand(TVisualize* object) {
    // A static vector owns every operand until the program exits. Each call of a case's factory
    // builds new operands, so it grows with every call and is never emptied.
    static std::vector<std::unique_ptr<TVisualize>> keep;
    // The vector takes ownership, and the same raw pointer goes back to the VisIntersection or
    // VisDifference constructor, which keeps it without owning it.
    keep.emplace_back(object);
    return object;
}

// A lone sphere with both trailing flags true, handed to the caller through a unique_ptr.
std::unique_ptr<TVisualize> sphere(VisVector c, float r) {
    return std::make_unique<VisSphere>(c, r, true, true);
}

// One ray case. The direction need not be unit length: distances count in multiples of it, so
// sphere_long_direction's (0, 0, 2) halves 90 and 110 to 45 and 55.
struct RayCase {
    const char* name;
    Make make;
    VisVector origin, direction;
    bool hit;
    // Left at zero for the miss cases; they are compared only when hit is true.
    float near = 0, far = 0; // checked when hit
};

// Lets gtest print a parameter by its name instead of dumping the bytes of the struct and its
// std::function.
void PrintTo(const RayCase& c, std::ostream* os) {
    *os << c.name;
}

class RayCases : public testing::TestWithParam<RayCase> {};

// Both ways of asking: any ray, and a primary ray from the eye given to prepareForEye.
TEST_P(RayCases, IntersectAndPrimaryAgree) {
    // Each mode gets a fresh object from make(), so row-culling state left by one way of asking
    // cannot change the other's answer.
    const RayCase& c = GetParam();
    for (bool primary : {false, true}) {
        SCOPED_TRACE(primary ? "intersectPrimary" : "intersect");
        auto object = c.make();
        // Called in both modes. intersectPrimary receives only the direction, so the eye must
        // already have been given here.
        object->prepareForEye(c.origin);
        // Both start at -1, so a hit that forgets to write a distance fails the comparison.
        float near = -1, far = -1;
        const bool hit = primary ? object->intersectPrimary(c.direction, near, far, 0, 0)
                                 : object->intersect(c.origin, c.direction, near, far);
        // A wrong hit flag stops this mode, and an expected miss skips the distance checks.
        ASSERT_EQ(hit, c.hit);
        if (!hit) continue;
        EXPECT_NEAR(near, c.near, 1e-3f);
        EXPECT_NEAR(far, c.far, 1e-3f);
    }
}

const VisVector kO{0, 0, 0};

// The name generator uses each case's name as the test name, so names must be unique and valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Objects, RayCases,
    testing::Values(
        // Spheres: t1 <= t2; a hit unless both are negative; a ray from inside reports t1 < 0.
        RayCase{
            "sphere_ahead", [] { return sphere(kO, 10); }, {0, 0, -100}, {0, 0, 1}, true, 90, 110},
        RayCase{"sphere_long_direction",
                [] { return sphere(kO, 10); },
                {0, 0, -100},
                {0, 0, 2},
                true,
                45,
                55},
        RayCase{"sphere_from_inside",
                [] { return sphere(kO, 10); },
                {0, 0, 0},
                {0, 0, 1},
                true,
                -10,
                10},
        RayCase{"sphere_behind", [] { return sphere(kO, 10); }, {0, 0, 100}, {0, 0, 1}, false},
        RayCase{"sphere_grazing", [] { return sphere(kO, 10); }, {10, 0, -100}, {0, 0, 1}, false},
        RayCase{"sphere_beside", [] { return sphere(kO, 10); }, {11, 0, -100}, {0, 0, 1}, false},
        // Cylinders: only the two coordinates across the axis count.
        RayCase{"cylinder_y_across",
                [] {
                    // The centre's y of 500 plays no part. Across the axis, the ray runs from (x,
                    // z) = (0, -100) by (0, 1), entering the radius-10 circle at t = 90 and
                    // leaving at 110, even though y climbs 3 per unit.
                    return std::make_unique<VisCylinderY>(VisVector{0, 500, 0}, 10.0f, true, true);
                },
                {0, 0, -100},
                {0, 3, 1},
                true,
                90,
                110},
        RayCase{"cylinder_y_along_axis",
                [] { return std::make_unique<VisCylinderY>(kO, 10.0f, true, true); },
                {1, -50, 1},
                {0, 1, 0},
                false},
        RayCase{"cylinder_x_across",
                [] {
                    // Only y and z count. At y = 0, moving along z from -100, the ray is within 10
                    // of the axis for t in 90..110; the ray's x of 5 and the centre's x of -70 are
                    // ignored.
                    return std::make_unique<VisCylinderX>(VisVector{-70, 0, 0}, 10.0f, true, true);
                },
                {5, 0, -100},
                {0, 0, 1},
                true,
                90,
                110},
        RayCase{"cylinder_x_along_axis",
                [] { return std::make_unique<VisCylinderX>(kO, 10.0f, true, true); },
                {-50, 1, 1},
                {1, 0, 0},
                false},
        RayCase{"cylinder_z_across",
                [] { return std::make_unique<VisCylinderZ>(kO, 10.0f, true, true); },
                {-100, 0, 40},
                {1, 0, 0},
                true,
                90,
                110},
        RayCase{"cylinder_inactive",
                [] {
                    // Clearing active makes the cylinder miss in both ways of asking; the inactive
                    // sphere test below behaves differently under intersect.
                    auto c = std::make_unique<VisCylinderZ>(kO, 10.0f, true, true);
                    c->active = 0;
                    return c;
                },
                {-100, 0, 40},
                {1, 0, 0},
                false},
        // Planes: one distance; edge-on and behind never hit.
        RayCase{"plane_facing",
                [] {
                    // The normal (0, 0, -4) is not unit length. The plane is 50 away along z, and
                    // the direction covers 2 per unit, so t = 25 and near equals far.
                    return std::make_unique<VisPlane>(VisVector{0, 0, 50}, VisVector{0, 0, -4},
                                                      true, true);
                },
                {0, 0, 0},
                {0, 0, 2},
                true,
                25,
                25},
        RayCase{"plane_edge_on",
                [] {
                    // The direction is perpendicular to the normal, so their dot product is 0 and
                    // there is no distance.
                    return std::make_unique<VisPlane>(VisVector{0, 0, 50}, VisVector{0, 0, -1},
                                                      true, true);
                },
                {0, 0, 0},
                {1, 0, 0},
                false},
        RayCase{"plane_behind",
                [] {
                    // The plane lies at z = -50 behind a ray going +z, so t would be -50, which is
                    // a miss.
                    return std::make_unique<VisPlane>(VisVector{0, 0, -50}, VisVector{0, 0, 1},
                                                      true, true);
                },
                {0, 0, 0},
                {0, 0, 1},
                false},
        // Intersections: the overlap of both; its entry is on the operand entered last.
        RayCase{"intersection_overlap",
                [] {
                    // A spans t 90..110 and B, centred at z 5, spans 95..115. The overlap is
                    // 95..110, entered on B.
                    return std::make_unique<VisIntersection>(
                        operand(new VisSphere(kO, 10, true, true)),
                        operand(new VisSphere({0, 0, 5}, 10, true, true)));
                },
                {0, 0, -100},
                {0, 0, 1},
                true,
                95,
                110},
        RayCase{"intersection_b_inside_a",
                [] {
                    // B spans 95..105 entirely within A's 90..110, so the overlap is all of B.
                    return std::make_unique<VisIntersection>(
                        operand(new VisSphere(kO, 10, true, true)),
                        operand(new VisSphere(kO, 5, true, true)));
                },
                {0, 0, -100},
                {0, 0, 1},
                true,
                95,
                105},
        // Both entered at once: the common entry is the distance (no far end alone).
        RayCase{"intersection_same_entry",
                [] {
                    // B covers z -10..30, so t 90..130. Both are entered at 90, and the overlap
                    // ends at A's exit, 110.
                    return std::make_unique<VisIntersection>(
                        operand(new VisSphere(kO, 10, true, true)),
                        operand(new VisSphere({0, 0, 10}, 20, true, true)));
                },
                {0, 0, -100},
                {0, 0, 1},
                true,
                90,
                110},
        RayCase{"intersection_disjoint",
                [] {
                    // A spans 90..110 and B spans 120..140; they share no t, so there is no hit.
                    return std::make_unique<VisIntersection>(
                        operand(new VisSphere(kO, 10, true, true)),
                        operand(new VisSphere({0, 0, 30}, 10, true, true)));
                },
                {0, 0, -100},
                {0, 0, 1},
                false},
        RayCase{"intersection_one_missed",
                [] {
                    // B sits 50 off in x, so the ray along z at x = 0 misses it, and so misses the
                    // intersection.
                    return std::make_unique<VisIntersection>(
                        operand(new VisSphere(kO, 10, true, true)),
                        operand(new VisSphere({50, 0, 0}, 10, true, true)));
                },
                {0, 0, -100},
                {0, 0, 1},
                false},
        // Differences: A's entry outside B, or B's exit inside A; equal operands never hit.
        RayCase{"difference_b_missed",
                [] {
                    // B is never met, so the difference answers as A alone: 90..110.
                    return std::make_unique<VisDifference>(
                        operand(new VisSphere(kO, 10, true, true)),
                        operand(new VisSphere({50, 0, 0}, 10, true, true)));
                },
                {0, 0, -100},
                {0, 0, 1},
                true,
                90,
                110},
        RayCase{"difference_b_behind",
                [] {
                    // B spans t 105..125. A's entry at 90 lies outside B, and the reported far end
                    // is 105, where B starts.
                    return std::make_unique<VisDifference>(
                        operand(new VisSphere(kO, 10, true, true)),
                        operand(new VisSphere({0, 0, 15}, 10, true, true)));
                },
                {0, 0, -100},
                {0, 0, 1},
                true,
                90,
                105},
        RayCase{"difference_bite_in_front",
                [] {
                    // B spans 75..95 and swallows A's entry at 90, so the hit moves to B's exit at
                    // 95 and runs to A's exit at 110.
                    return std::make_unique<VisDifference>(
                        operand(new VisSphere(kO, 10, true, true)),
                        operand(new VisSphere({0, 0, -15}, 10, true, true)));
                },
                {0, 0, -100},
                {0, 0, 1},
                true,
                95,
                110},
        RayCase{"difference_equal_operands",
                [] {
                    // B is A again: every point of A is removed.
                    return std::make_unique<VisDifference>(
                        operand(new VisSphere(kO, 10, true, true)),
                        operand(new VisSphere(kO, 10, true, true)));
                },
                {0, 0, -100},
                {0, 0, 1},
                false},
        RayCase{"difference_b_swallows_a",
                [] {
                    // B, with radius 20, spans 80..120 and covers A's 90..110, so nothing of A
                    // remains.
                    return std::make_unique<VisDifference>(
                        operand(new VisSphere(kO, 10, true, true)),
                        operand(new VisSphere(kO, 20, true, true)));
                },
                {0, 0, -100},
                {0, 0, 1},
                false},
        // Prisms: a box in x and z, open along y.
        RayCase{"prism_straight",
                [] { return std::make_unique<VisPrism>(kO, 10.0f, 1.0f, 20.0f, true, true); },
                {0, 0, -100},
                {0, 0, 1},
                true,
                80,
                120},
        RayCase{"prism_high_above_its_half_height",
                [] { return std::make_unique<VisPrism>(kO, 10.0f, 1.0f, 20.0f, true, true); },
                {0, 5000, -100},
                {0, 0, 1},
                true,
                80,
                120},
        RayCase{"prism_diagonal",
                [] { return std::make_unique<VisPrism>(kO, 10.0f, 1.0f, 20.0f, true, true); },
                {-100, 0, -100},
                {1, 0, 1},
                true,
                90,
                110},
        RayCase{"prism_corner_touched",
                [] { return std::make_unique<VisPrism>(kO, 10.0f, 1.0f, 20.0f, true, true); },
                {-100, 0, -70},
                {1, 0, 1},
                false},
        RayCase{"prism_open_along_y",
                [] { return std::make_unique<VisPrism>(kO, 10.0f, 1.0f, 20.0f, true, true); },
                {0, -1000, 0},
                {0, 1, 0},
                false},
        RayCase{"prism_beside_parallel",
                [] { return std::make_unique<VisPrism>(kO, 10.0f, 1.0f, 20.0f, true, true); },
                {15, 0, -100},
                {0, 0, 1},
                false}),
    [](const testing::TestParamInfo<RayCase>& p) { return std::string(p.param.name); });

// The eye is at z = -100. "beside", with direction (1, 0, 1), misses the radius-10 sphere, while
// "through" hits it. The fourth argument of intersectPrimary is the row and the fifth varies
// within a row. After the sphere has been hit, a row with no hit at all drops it until
// prepareForEye is called again.
TEST(VisSphere, RowCullingDropsTheSphereAfterAWholeMissedRowBelowAHit) {
    VisSphere s(kO, 10, true, true);
    s.prepareForEye({0, 0, -100});
    const VisVector through{0, 0, 1}, beside{1, 0, 1};
    float n, f;
    EXPECT_FALSE(s.intersectPrimary(beside, n, f, 0, 0)); // rows before any hit do not count
    EXPECT_FALSE(s.intersectPrimary(beside, n, f, 1, 0));
    EXPECT_TRUE(s.intersectPrimary(through, n, f, 2, 0));
    EXPECT_FALSE(s.intersectPrimary(beside, n, f, 3, 0));
    EXPECT_TRUE(s.intersectPrimary(through, n, f, 3, 1)); // row 3 still has a hit
    EXPECT_FALSE(s.intersectPrimary(beside, n, f, 4, 0));
    EXPECT_FALSE(s.intersectPrimary(through, n, f, 5, 0)); // row 4 missed: done
    // Later rows stay dropped.
    EXPECT_FALSE(s.intersectPrimary(through, n, f, 6, 0));
    s.prepareForEye({0, 0, -100}); // a new picture
    // Row numbers need not restart after a reset: row 7 hits again because prepareForEye cleared
    // the culling.
    EXPECT_TRUE(s.intersectPrimary(through, n, f, 7, 0));
}

// With active cleared, a sphere still hits under intersect, unlike cylinder_inactive in the table,
// which misses both ways.
TEST(VisSphere, InactiveSpheresStillAnswerAnyRay) {
    VisSphere s(kO, 10, true, true);
    s.active = 0;
    float n, f;
    EXPECT_TRUE(s.intersect({0, 0, -100}, {0, 0, 1}, n, f));
}

// A point on the surface, the invert flag handed to normalAt, the unnormalized normal expected
// back, and the length normalAt reports. The wavy cases here expect a length of 0.
struct NormalCase {
    const char* name;
    Make make;
    VisVector point;
    int invert;
    VisVector normal;
    float length;
};

TEST(VisObjects, Normals) {
    auto wavySphere = [](uint8_t kind) {
        // A sphere centred at (0, 10, 0) with radius 10. Its wavy normal is the point minus the
        // centre with the wave w added to every component. For kind 0 at (0, 16.25, 0), that gives
        // (0, 6.25, 0) plus 20, which is (20, 26.25, 20).
        auto s = std::make_unique<VisSphere>(VisVector{0, 10, 0}, 10.0f, true, true);
        s->wavy = 1;
        s->waveKind = kind;
        return s;
    };
    // For cylinders the wave lands on the axis component, as 16 sin(pi v / 20). For x with kind 0,
    // v is y = 10, so (0, 10, 0) becomes (16, 10, 0); with kind 1, v is x. For y and z cylinders,
    // v is their own axis coordinate.
    auto wavy = [](std::unique_ptr<TVisualize> o, uint8_t kind) {
        o->wavy = 1;
        o->waveKind = kind;
        return o;
    };
    const NormalCase cases[] = {
        {"sphere",
         [] {
             // (1, 2, 8) minus the centre (1, 2, 3) gives (0, 0, 5), and the length reported is
             // the radius, 5.
             return sphere({1, 2, 3}, 5);
         },
         {1, 2, 8},
         0,
         {0, 0, 5},
         5},
        {"sphere_inverted",
         [] {
             // invert = 1 negates the normal and leaves the length at 5.
             return sphere({1, 2, 3}, 5);
         },
         {1, 2, 8},
         1,
         {0, 0, -5},
         5},
        // w = 20 sin(2 pi 6.25 / 25) = 20
        {"sphere_wavy_0", [&] { return wavySphere(0); }, {0, 16.25f, 0}, 0, {20, 26.25f, 20}, 0},
        // w = 20 sin(2 pi (1 + 16.25 - 10 + 5.25) / 25) = 20 sin(pi) = 0
        {"sphere_wavy_1",
         [&] { return wavySphere(1); },
         {1, 16.25f, 5.25f},
         0,
         {1, 6.25f, 5.25f},
         0},
        // w = 15 (cos(2 pi 0 / 25) + sin(2 pi 6.25 / 25)) = 30
        {"sphere_wavy_3", [&] { return wavySphere(3); }, {0, 16.25f, 0}, 0, {30, 36.25f, 30}, 0},
        {"cylinder_x",
         [] {
             // x is the axis, so (50, 4, 1) minus (9, 1, 1) keeps only (0, 3, 0), with length 3.
             return std::make_unique<VisCylinderX>(VisVector{9, 1, 1}, 3.0f, true, true);
         },
         {50, 4, 1},
         0,
         {0, 3, 0},
         3},
        // 16 sin(pi 10 / 20) = 16 from y (kind 0) or from x (kind 1)
        {"cylinder_x_wavy_0",
         [&] { return wavy(std::make_unique<VisCylinderX>(kO, 3.0f, true, true), 0); },
         {0, 10, 0},
         0,
         {16, 10, 0},
         0},
        {"cylinder_x_wavy_1",
         [&] { return wavy(std::make_unique<VisCylinderX>(kO, 3.0f, true, true), 1); },
         {10, 0, 3},
         0,
         {16, 0, 3},
         0},
        {"cylinder_y_inverted",
         [] { return std::make_unique<VisCylinderY>(kO, 3.0f, true, true); },
         {3, 70, 0},
         1,
         {-3, 0, 0},
         3},
        {"cylinder_y_wavy_any_kind",
         [&] { return wavy(std::make_unique<VisCylinderY>(kO, 3.0f, true, true), 1); },
         {3, 10, 0},
         0,
         {3, 16, 0},
         0},
        {"cylinder_z_wavy_1",
         [&] { return wavy(std::make_unique<VisCylinderZ>(kO, 3.0f, true, true), 1); },
         {3, 0, 10},
         0,
         {3, 0, 16},
         0},
        {"plane_never_inverts",
         [] {
             // The normal (0, 2, 0) comes back as (0, 1, 0) with length 1, even though invert is
             // 1.
             return std::make_unique<VisPlane>(kO, VisVector{0, 2, 0}, true, true);
         },
         {5, 0, 5},
         1,
         {0, 1, 0},
         1},
        // B's surface of a difference faces the other way; an intersection never negates.
        {"difference_surface_b",
         [] {
             // intersect runs first so that the difference knows which operand's surface was hit:
             // here B's exit at t = 95, the point (0, 0, -5). That point minus B's centre (0, 0,
             // -15) is (0, 0, 10), and it is negated to (0, 0, -10).
             auto d = std::make_unique<VisDifference>(
                 operand(new VisSphere(kO, 10, true, true)),
                 operand(new VisSphere({0, 0, -15}, 10, true, true)));
             float n, f;
             d->intersect({0, 0, -100}, {0, 0, 1}, n, f);
             return d;
         },
         {0, 0, -5},
         0,
         {0, 0, -10},
         10},
        {"intersection_surface_b",
         [] {
             // The hit is B's entry at t = 95, the point (0, 0, -5). Minus B's centre (0, 0, 5)
             // that is (0, 0, -10), and invert = 1 leaves it as it is.
             auto i = std::make_unique<VisIntersection>(
                 operand(new VisSphere(kO, 10, true, true)),
                 operand(new VisSphere({0, 0, 5}, 10, true, true)));
             float n, f;
             i->intersect({0, 0, -100}, {0, 0, 1}, n, f);
             return i;
         },
         {0, 0, -5},
         1,
         {0, 0, -10},
         10},
    };
    // A fresh object per case. length starts at -1 and is compared exactly, so normalAt must write
    // it.
    for (const NormalCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = c.make();
        VisVector n;
        float length = -1;
        object->normalAt(c.point, n, length, c.invert);
        EXPECT_NEAR(n.x, c.normal.x, 1e-4f);
        EXPECT_NEAR(n.y, c.normal.y, 1e-4f);
        EXPECT_NEAR(n.z, c.normal.z, 1e-4f);
        EXPECT_EQ(length, c.length);
    }
}

// The prism spans x -10..10 and z -20..20, as prism_straight (80..120 along z) and prism_diagonal
// (entering at x = -10, t = 90) show.
TEST(VisPrism, NormalAndColourAreThoseOfTheFaceHit) {
    VisPrism prism(kO, 10.0f, 1.0f, 20.0f, true, true);
    prism.setBaseColour(64);
    float n, f;
    ASSERT_TRUE(prism.intersect({-100, 0, -100}, {1, 0, 1}, n, f)); // enters at x = -10
    VisVector normal;
    float length;
    // Called with the prism's own invertNormal. The x face it entered gives (-1, 0, 0).
    prism.normalAt({-10, 0, -10}, normal, length, prism.invertNormal);
    EXPECT_EQ(normal.x, -1.0f);
    EXPECT_EQ(normal.z, 0.0f);
    HitRecord record{};
    prism.colourAt(record, {-10, 0, -10}); // x face: y and z make the pattern, both below 80
    EXPECT_EQ(record.colour, 64);
    // y = 90 moves into the next 80-unit square while z stays in the first, so the colour is the
    // second one, 64 + 63 = 127.
    prism.colourAt(record, {-10, 90, -10});
    EXPECT_EQ(record.colour, 127);
}

// Squares of 80 in x and z alternate the base colour with base + 63. By the table, a coordinate of
// exactly 80 gives the second colour, 170 repeats the square of 10, and negative coordinates
// mirror positive ones.
TEST(VisPlane, CheckerboardOf80UnitSquares) {
    VisPlane floor({0, -20, 0}, {0, 1, 0}, true, false);
    floor.setBaseColour(64);
    struct {
        VisVector q;
        uint8_t colour;
    } cases[] =
        {
            {{10, -20, 10}, 64},    {{90, -20, 10}, 127},  {{90, -20, 90}, 64},
            {{80, -20, 10}, 127},   {{10, -20, 80}, 127},  {{80, -20, 80}, 127},
            {{170, -20, 10}, 64},   {{-10, -20, -10}, 64}, {{-90, -20, 10}, 127},
            {{1e12f, -20, 10}, 64}, // beyond int32: INT32_MIN, no undefined conversion
        };
    for (const auto& c : cases) {
        HitRecord record{};
        floor.colourAt(record, c.q);
        EXPECT_EQ(record.colour, c.colour) << c.q.x << ", " << c.q.z;
    }
    // Setting planeAxes to 3 takes the pattern from other coordinates. The point (90, -20, 10),
    // which gave 127 above, now gives 64.
    floor.planeAxes = 3;
    HitRecord record{};
    floor.colourAt(record, {90, -20, 10});
    EXPECT_EQ(record.colour, 64);
}

// The segment runs from point to point + toLight. It is blocked only by a hit with 0 < t < 1.
struct BlockCase {
    const char* name;
    Make make;
    VisVector point, toLight;
    bool blocks;
};

TEST(VisObjects, BlocksLightOnlyStrictlyInsideTheSegment) {
    // With castsShadows cleared, an object never blocks, whatever lies on the segment.
    auto noShadow = [](std::unique_ptr<TVisualize> o) {
        o->castsShadows = 0;
        return o;
    };
    const BlockCase cases[] = {
        {"sphere_between",
         [] {
             // The roots are t = 0.4 and 0.6, inside the segment.
             return sphere({0, 0, 50}, 10);
         },
         kO,
         {0, 0, 100},
         true},
        {"sphere_beyond_light",
         [] {
             // t = 1.4..1.6, past the light at t = 1.
             return sphere({0, 0, 150}, 10);
         },
         kO,
         {0, 0, 100},
         false},
        {"sphere_behind_point",
         [] {
             // t = -0.6..-0.4, behind the point.
             return sphere({0, 0, -50}, 10);
         },
         kO,
         {0, 0, 100},
         false},
        {"sphere_no_shadows",
         [&] {
             // The same sphere as sphere_between, but it casts no shadows.
             return noShadow(sphere({0, 0, 50}, 10));
         },
         kO,
         {0, 0, 100},
         false},
        {"cylinder_between",
         [] {
             // y is ignored, so the cylinder at y = 999 still meets the segment at t = 0.4..0.6.
             return std::make_unique<VisCylinderY>(VisVector{0, 999, 50}, 10.0f, true, true);
         },
         kO,
         {0, 0, 100},
         true},
        {"plane_between",
         [] {
             // The plane z = 50 is met at t = 0.5.
             return std::make_unique<VisPlane>(VisVector{0, 0, 50}, VisVector{0, 0, 1}, true, true);
         },
         kO,
         {0, 0, 100},
         true},
        {"plane_beyond",
         [] {
             // t = 1.5, beyond the light.
             return std::make_unique<VisPlane>(VisVector{0, 0, 150}, VisVector{0, 0, 1}, true,
                                               true);
         },
         kO,
         {0, 0, 100},
         false},
        {"difference_b_covers_a_on_the_path",
         [] {
             // B, with radius 20 (t 0.3..0.7), covers all of A (0.4..0.6) along the path.
             return std::make_unique<VisDifference>(
                 operand(new VisSphere({0, 0, 50}, 10, true, true)),
                 operand(new VisSphere({0, 0, 50}, 20, true, true)));
         },
         kO,
         {0, 0, 100},
         false},
        {"difference_b_exit_inside_a",
         [] {
             // A spans 0.4..0.6 and B spans 0.25..0.45. B's exit at 0.45 lies inside A, so the
             // segment meets what is left.
             return std::make_unique<VisDifference>(
                 operand(new VisSphere({0, 0, 50}, 10, true, true)),
                 operand(new VisSphere({0, 0, 35}, 10, true, true)));
         },
         kO,
         {0, 0, 100},
         true},
        {"intersection_both_on_the_line",
         [] {
             // A spans 0.4..0.6 and B spans 0.45..0.65; they overlap on the segment.
             return std::make_unique<VisIntersection>(
                 operand(new VisSphere({0, 0, 50}, 10, true, true)),
                 operand(new VisSphere({0, 0, 55}, 10, true, true)));
         },
         kO,
         {0, 0, 100},
         true},
        {"prism_between",
         [] {
             // The last size, 10, gives a z span of 40..60 here. The point's x of 1 is within the
             // x half-width of 10.
             return std::make_unique<VisPrism>(VisVector{0, 0, 50}, 10.0f, 1.0f, 10.0f, true, true);
         },
         {1, 0, 0},
         {0, 0, 100},
         true},
        {"prism_beside",
         [] {
             // x = 20 is past the half-width of 10, so a segment along z passes beside the prism.
             return std::make_unique<VisPrism>(VisVector{0, 0, 50}, 10.0f, 1.0f, 10.0f, true, true);
         },
         {20, 0, 0},
         {0, 0, 100},
         false},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object per case from make(); blocksLight sees no state left by earlier cases.
        EXPECT_EQ(c.make()->blocksLight(c.point, c.toLight), c.blocks);
    }
}

// A ball of radius 10 at the origin with a bite of radius 8 centred at (0, 0, -10), lit along z
// from (x, y, -30). With A's roots a1 < a2 and B's b1 < b2 on the segment (0 < t < 1 inside it):
// B met and a1 outside [b1, b2]: blocked when 0 < a1 < 1; else blocked when the ray leaves B
// inside A (a1 < b2 < a2) with 0 < b2 < 1; B missed: blocked when 0 < a1 < 1.
TEST(VisDifference, ShadowTestFollowsTheRootsOfBothOperands) {
    // Along z from -30 with toLight 60, t = (z + 30) / 60. The ball gives a1 = 1/3 and a2 = 2/3;
    // the bite gives b1 = 0.2 and b2 = 28/60; "behind" gives about 0.62..0.72.
    VisSphere ball({0, 0, 0}, 10, true, true), bite({0, 0, -10}, 8, true, true),
        behind({0, 0, 10}, 3, true, true);
    // The operands are declared first, so they are destroyed after the differences that point to
    // them.
    VisDifference bitten(&ball, &bite), cut(&ball, &behind);
    struct Case {
        const char* name;
        VisDifference* object;
        VisVector point, toLight;
        bool blocks;
    } cases[] = {
        {"leaves the bite inside the ball", &bitten, {0, 0, -30}, {0, 0, 60}, true},
        {"light inside the ball", &bitten, {0, 0, -30}, {0, 0, 30}, true},
        {"light in the bite: b2 beyond the light", &bitten, {0, 0, -30}, {0, 0, 25}, false},
        {"bite missed, ball met", &bitten, {0, 9.5f, -30}, {0, 0, 60}, true},
        {"bite missed, ball beyond the light", &bitten, {0, 9.5f, -30}, {0, 0, 20}, false},
        {"point inside the ball: a1 < 0", &bitten, {0, 0, 0}, {0, 0, -100}, false},
        {"a1 before the cut", &cut, {0, 0, -30}, {0, 0, 60}, true},
        {"a1 before the cut, light short of it", &cut, {0, 0, -30}, {0, 0, 15}, false},
    };
    // Case one: a1 = 1/3 lies within [0.2, 0.467], so B's exit at 0.467 decides; it falls between
    // a1 and a2 and below 1. With toLight 25, b2 = 28/25 = 1.12 lies past the light.
    for (const Case& c : cases)
        EXPECT_EQ(c.object->blocksLight(c.point, c.toLight), c.blocks) << c.name;
    bitten.castsShadows = 0;
    // The same segment as the first case, which blocked, no longer blocks once castsShadows is
    // cleared.
    EXPECT_FALSE(bitten.blocksLight({0, 0, -30}, {0, 0, 60}));
}

// The mirror search from Q = (-5, 0, 10) on a mirror (object 0, skipped) along R = (-1, 0, -1).
// A ball of radius 3 at (-7, 2, 9) passes through Q and R enters it: its near root is exactly
// 0, so it counts with its far one, 3, and wins over a wall at 5; a small ball inside it along R
// is nearer still. A zero near distance is neither taken as 0 nor skipped.
TEST(VisObjects, MirrorSearchCountsAZeroNearDistanceWithItsFarOne) {
    // From Q, the ray along R meets the wall z = 5 at t = 5. The inner ball is centred at Q + R =
    // (-6, 0, 9), so its entry is 1 - 0.5 / sqrt(2), since R has length sqrt(2).
    VisPlane mirror({0, 0, 10}, {0, 0, -1}, true, false), wall({0, 0, 5}, {0, 0, 1}, true, false);
    VisSphere ball({-7, 2, 9}, 3, true, true), inner({-6, 0, 9}, 0.5f, true, true);
    const VisVector q{-5, 0, 10}, r{-1, 0, -1};
    float near = -1, far = -1;
    ASSERT_TRUE(ball.intersect(q, r, near, far));
    // This holds exactly, because Q - C = (2, -2, 1) has a length of exactly 3.
    ASSERT_EQ(near, 0.0f);
    for (bool plain : {true, false}) {
        const bool savedPlain = visPlainTracing;
        // Both settings of the global are tried, and it is restored at the end of each pass.
        visPlainTracing = plain;
        TVisualize* ballAndWall[] = {&mirror, &ball, &wall};
        float best = 0;
        // Index 0, the mirror, is skipped. The ball wins with its far root, 3, against the wall's
        // 5.
        EXPECT_EQ(nearestHit(ballAndWall, 3, 0, q, r, best), 1);
        EXPECT_EQ(best, 3.0f);
        TVisualize* withInner[] = {&mirror, &ball, &wall, &inner};
        EXPECT_EQ(nearestHit(withInner, 4, 0, q, r, best), 3);
        EXPECT_NEAR(best, 1 - 0.5 / std::sqrt(2.0), 1e-5);
        // The planes and spheres all fit in the lanes, so no other objects are passed (nullptr,
        // 0).
        VisLanes lanes; // the same search four objects at a time
        lanes.build(ballAndWall, 3);
        EXPECT_EQ(nearestHitWithLanes(ballAndWall, lanes, nullptr, 0, 0, q, r, best), 1);
        EXPECT_EQ(best, 3.0f);
        visPlainTracing = savedPlain;
    }
}

// The run of rays (planes and cylinders four rays at a time, then the other objects ray by ray)
// finds what the one-ray search finds, for every ray of a fan: rays along a plane (a dot of +0
// and -0 meets nothing), two planes at the same distance (the earlier one is kept, also when a
// sphere added later ties), a ray along a cylinder's axis, roots behind the eye, and runs that
// end inside a group of four.
TEST(VisObjects, PrimaryRunsFindWhatOneRayFinds) {
    // Objects 0 and 2 are the same plane y = -20, so they tie, and the earlier one must be kept.
    // "off" is inactive, and ghost's shaft is inactive.
    const VisVector eye{0, 0, -50};
    VisPlane floor({0, -20, 0}, {0, 1, 0}, true, false), floorAgain({5, -20, 7}, {0, 1, 0}, true, false),
        back({0, 0, 300}, {0, 0.2f, -1}, true, false);
    VisCylinderX rod({0, 10, 40}, 6, true, true);
    VisCylinderZ tube({60, 0, 0}, 10, true, true);
    VisCylinderY post({-30, 0, 80}, 8, true, true);
    VisSphere ball({20, -5, 60}, 15, true, true);
    VisPlane off({0, 0, 100}, {0, 0, -1}, true, false);
    off.active = 0;
    VisCylinderY shaft({10, 0, 30}, 5, true, true), offShaft({-10, 0, 30}, 5, true, true);
    offShaft.active = 0; // an operand switched off: its difference is never met
    VisSphere cap({10, 40, 30}, 30, false, false), offCap({-10, 40, 30}, 30, false, false);
    VisDifference pillar(&shaft, &cap), ghost(&offShaft, &offCap);
    TVisualize* objects[] = {&floor, &rod, &floorAgain, &tube, &ball,
                             &post,  &off, &back,       &pillar, &ghost};
    constexpr int kCount = 10;
    int pillarSeen = 0;
    // The same world again for the one-ray search, so that both keep their own row culling
    // through the whole fan.
    VisPlane floor2 = floor, floorAgain2 = floorAgain, back2 = back, off2 = off;
    VisCylinderX rod2 = rod;
    VisCylinderZ tube2 = tube;
    VisCylinderY post2 = post, shaft2 = shaft, offShaft2 = offShaft;
    VisSphere ball2 = ball, cap2 = cap, offCap2 = offCap;
    VisDifference pillar2(&shaft2, &cap2), ghost2(&offShaft2, &offCap2);
    TVisualize* twins[] = {&floor2, &rod2, &floorAgain2, &tube2, &ball2,
                           &post2,  &off2, &back2,       &pillar2, &ghost2};
    std::vector<VisVector> rays;
    // 13 rows by 41 columns of rays, with rows numbered 0..12.
    std::vector<int> rows; // the ball's row culling sees rows begin, and ends after the ball
    for (int row = -6; row <= 6; ++row)
        for (int column = -20; column <= 20; ++column) {
            rays.push_back({float(column) * 0.05f, float(row) * 0.05f, 1});
            rows.push_back(row + 6);
        }
    // Five more rays, given rows 13, 13, 14, 14 and 15, make 538 in all.
    rays.push_back({1, 0, 0});     // along the floor: y = +0
    rays.push_back({1, -0.0f, 0}); // y = -0
    rays.push_back({0, 0, 1});     // along the tube's axis
    rays.push_back({0, 0, -1});    // everything round behind
    rays.push_back({0.2727f, -0.04545f, 1}); // at the ball, culled rows after its last
    rows.insert(rows.end(), {13, 13, 14, 14, 15});
    // Runs of 3 and 5 end partway through a group of four. Because of the loop bound, a last run
    // shorter than n is not checked: two rays for n = 3 and three for n = 5.
    for (int n : {1, 3, 5, kPrimaryRun}) {
        SCOPED_TRACE(n);
        for (int w = 0; w < kCount; ++w) {
            // Each run length starts from a fresh eye, so the culling left by the previous n is
            // cleared.
            objects[w]->prepareForEye(eye);
            twins[w]->prepareForEye(eye);
        }
        for (size_t first = 0; first + size_t(n) <= rays.size(); first += size_t(n)) {
            // Sized for the longest run; only the first n entries are used.
            float best[kPrimaryRun];
            int32_t hit[kPrimaryRun];
            PrimaryRunBits bits[kPrimaryRun];
            const uint32_t asked =
                nearestPrimaryRun(objects, kCount, &rays[first], n, best, hit, bits);
            // Bits 0, 1, 2, 3, 5 and 7: floor, rod, floorAgain, tube, post and back. The inactive
            // plane at 6 is left out.
            EXPECT_EQ(asked, 0b10101111u); // the active planes and cylinders
            uint8_t others[kCount];
            // Indices 4, 8 and 9: the ball and the two differences.
            const int otherCount = primaryOthers(objects, kCount, asked, others);
            ASSERT_EQ(otherCount, 3); // the sphere and the two differences
            for (int r = 0; r < n; ++r)
                EXPECT_TRUE(bits[r].gateMissed >> 9 & 1);
            std::vector<std::pair<int, float>> fromRun, fromOne;
            for (int r = 0; r < n; ++r) {
                // The search starts from the run's best distance and winner, and
                // nearestPrimaryHitAfterRun may lower t through the remaining objects.
                float t = best[r];
                const size_t k = first + size_t(r);
                fromRun.push_back({nearestPrimaryHitAfterRun(objects, others, otherCount, bits[r],
                                                             rays[k], rows[k], r, t, hit[r]),
                                   t});
            }
            for (int r = 0; r < n; ++r) {
                const size_t k = first + size_t(r);
                float t = 0;
                fromOne.push_back({nearestPrimaryHit(twins, kCount, rays[k], rows[k], r, t), t});
            }
            // Both index and distance must match exactly, including ties and misses.
            EXPECT_EQ(fromRun, fromOne) << "rays from " << first;
            for (const auto& [k, t] : fromOne)
                pillarSeen += k == 8;
        }
    }
    EXPECT_GT(pillarSeen, 0);
}

// A mirror's rays through the lanes (planes, cylinders and spheres four at a time) find what the
// one-object-at-a-time loop finds: over a fan of rays from a point on a mirror (skipped), with
// two planes at the same distance (the earlier is kept), a switched-off ball, and a difference
// asked alone.
TEST(VisObjects, MirrorRaysThroughLanesFindWhatTheLoopFinds) {
    // wall and wallAgain are the same plane z = -40, at indices 1 and 4. The earlier one must win
    // every tie. side is tilted by its normal's 0.1 in y.
    VisPlane mirror({0, 0, 10}, {0, 0, -1}, true, false), wall({0, 0, -40}, {0, 0, 1}, true, false),
        wallAgain({3, 8, -40}, {0, 0, 1}, true, false), side({60, 0, 0}, {-1, 0.1f, 0}, true, false);
    VisSphere ball({10, -5, -10}, 6, true, true), off({0, 0, -5}, 4, true, true);
    off.active = 0;
    VisCylinderX rod({0, 12, -20}, 2, true, true);
    VisCylinderY post({-20, 0, -15}, 5, true, true);
    VisCylinderZ tube({0, -15, 0}, 4, true, true);
    VisSphere cutA({20, 10, -25}, 8, true, true), cutB({24, 10, -25}, 6, true, true);
    VisDifference bitten(&cutA, &cutB);
    TVisualize* objects[] = {&mirror, &wall, &side, &rod, &wallAgain, &ball,
                             &post,   &off,  &tube, &bitten};
    constexpr int kCount = 10;
    VisLanes lanes;
    // held() has a bit set for each object the lanes cover. Only the active objects outside it are
    // left for the loop.
    lanes.build(objects, kCount);
    uint8_t others[kCount];
    int otherCount = 0;
    for (int k = 0; k < kCount; ++k)
        if (!(lanes.held() >> k & 1) && objects[k]->active) others[otherCount++] = uint8_t(k);
    // The inactive ball is excluded either way, because of the active test.
    ASSERT_EQ(otherCount, 1); // the difference
    const VisVector q{-5, 0, 10};
    int seen = 0;
    for (int a = -12; a <= 12; ++a)
        for (int b = -12; b <= 12; ++b) {
            const VisVector r{float(a) * 0.1f, float(b) * 0.1f, -1};
            float loopBest = 0, laneBest = 0;
            // Index 0, the mirror that Q lies on, is skipped by both searches.
            const int fromLoop = nearestHit(objects, kCount, 0, q, r, loopBest);
            const int fromLanes =
                nearestHitWithLanes(objects, lanes, others, otherCount, 0, q, r, laneBest);
            EXPECT_EQ(fromLanes, fromLoop) << a << " " << b;
            EXPECT_EQ(laneBest, loopBest) << a << " " << b;
            // The shift by one maps the -1 of a miss to bit 0, and object k to bit k + 1.
            seen |= 1 << (fromLoop + 1);
        }
    // every kind was met somewhere, and the later twin wall never
    for (int k : {1, 3, 5, 6, 8, 9})
        EXPECT_TRUE(seen >> (k + 1) & 1) << k;
    // wallAgain ties with wall on every ray that reaches z = -40, so it never wins.
    EXPECT_FALSE(seen >> (4 + 1) & 1);
}

TEST(VisObjects, SlotsOfCombinedObjectsPassToTheirOperands) {
    auto* a = operand(new VisSphere(kO, 10, true, true));
    auto* b = operand(new VisSphere({0, 0, 5}, 10, true, true));
    VisDifference difference(a, b);
    difference.setBaseColour(128);
    // Base colour, colour bytes and texture all go to the first operand only; b keeps its base
    // colour of 0.
    difference.setColourBytes(1, 2, 3);
    difference.setTexture(7);
    difference.setTextureScale(5.0f);
    EXPECT_EQ(a->material.baseColour, 128);
    EXPECT_EQ(a->material.colourBytes[2], 3);
    EXPECT_EQ(a->texture, 7);
    // A's scale stays at 2.0 even after 5.0 is set on the difference.
    EXPECT_EQ(a->textureScale, 2.0f); // the scale stays the combined object's own
    EXPECT_EQ(b->material.baseColour, 0);
    HitRecord record{};
    // (0, 0, -10) is on A's surface, and the colour reported is the 128 passed down to A.
    difference.colourAt(record, {0, 0, -10});
    EXPECT_EQ(record.colour, 128);
}

} // namespace
