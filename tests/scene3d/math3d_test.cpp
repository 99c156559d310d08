#include "scene3d/math3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {
constexpr float Pi = std::numbers::pi_v<float>;

void expectVector(Vector3 got, Vector3 want, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

void expectQuaternion(Quaternion got, Quaternion want, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.w, want.w, tolerance);
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

void expectMatrix(const Matrix34& got, const Matrix34& want, float tolerance = 1e-5f) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(got.m[i][j], want.m[i][j], tolerance) << i << j;
}

Quaternion rotationAbout(Vector3 axis, float angle) {
    float s = std::sin(angle / 2);
    return {std::cos(angle / 2), s * axis.x, s * axis.y, s * axis.z};
}
} // namespace

TEST(Math3D, MultiplyAppliesTheRightMatrixFirst) {
    Matrix34 a = identityMatrix();
    a.m[0][3] = 1;
    a.m[1][3] = 2;
    a.m[2][3] = 3;
    Matrix34 b = quatToMatrix(rotationAbout({0, 1, 0}, Pi / 2)); // (1,0,0) -> (0,0,-1)
    b.m[0][3] = 10;                                              // B's own translation
    multiply(a, b);
    expectVector(transformPoint(a, {1, 0, 0}), {11, 2, 2});
    // A rotation on the left turns B's translation too.
    Matrix34 r = quatToMatrix(rotationAbout({0, 1, 0}, Pi / 2));
    Matrix34 t = identityMatrix();
    t.m[0][3] = 1;
    multiply(r, t);
    expectVector(transformPoint(r, {0, 0, 0}), {0, 0, -1});
}

TEST(Math3D, QuaternionToMatrix) {
    expectMatrix(quatToMatrix({1, 0, 0, 0}), identityMatrix(), 0);
    float c = std::cos(Pi / 4), s = std::sin(Pi / 4);
    expectVector(transformPoint(quatToMatrix({c, 0, s, 0}), {1, 0, 0}), {0, 0, -1});
    // About z: x turns towards y.
    expectVector(transformPoint(quatToMatrix({c, 0, 0, s}), {1, 0, 0}), {0, 1, 0});
}

TEST(Math3D, HamiltonProductAndInverse) {
    Quaternion i = {0, 1, 0, 0}, j = {0, 0, 1, 0};
    Quaternion ij = i;
    quatMultiply(ij, j);
    expectQuaternion(ij, {0, 0, 0, 1}, 0);
    Quaternion ji = j;
    quatMultiply(ji, i);
    expectQuaternion(ji, {0, 0, 0, -1}, 0);

    Quaternion q = {1, 2, 3, 4};
    Quaternion p = quatInverse(q);
    quatMultiply(p, q);
    expectQuaternion(p, {1, 0, 0, 0});
    // Products compose rotations: b after a is b·a.
    Quaternion ab = rotationAbout({0, 1, 0}, Pi / 2);
    quatMultiply(ab, rotationAbout({0, 1, 0}, Pi / 2));
    expectVector(transformPoint(quatToMatrix(ab), {1, 0, 0}), {-1, 0, 0});
}

TEST(Math3D, ExpLnAndNormalize) {
    expectQuaternion(quatLn({0, 0, 1, 0}), {0, 0, Pi / 2, 0});
    expectQuaternion(quatExp({0, 0, Pi / 2, 0}), {0, 0, 1, 0});
    expectQuaternion(quatExp({0, 0, 0, 0}), {1, 0, 0, 0}, 0);
    expectQuaternion(quatNormalize({0, 3, 0, 4}), {0, 0.6f, 0, 0.8f});
    expectQuaternion(quatNormalize({0, 0, 0, 0}), {0, 0, 0, 0}, 0);
    EXPECT_FLOAT_EQ(quatCosine({2, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}), 0.5f);
    EXPECT_EQ(quatCosine({0, 0, 0, 0}, {1, 0, 0, 0}), 0); // no NaN from a zero quaternion
}

TEST(Math3D, SlerpBranchesAndSpins) {
    Quaternion a = rotationAbout({0, 0, 1}, 0.3f);
    for (float t : {0.0f, 0.25f, 1.0f, 2.0f}) {
        Quaternion r = a;
        slerp(r, a, 0, t);
        expectQuaternion(r, a); // the nearly-equal branch blends linearly: a stays a
    }
    Quaternion id = {1, 0, 0, 0};
    Quaternion quarter = rotationAbout({0, 1, 0}, Pi / 2);
    Quaternion half = id;
    slerp(half, quarter, 0, 0.5f);
    expectQuaternion(half, rotationAbout({0, 1, 0}, Pi / 4));
    Quaternion end = id;
    slerp(end, quarter, 0, 1);
    expectQuaternion(end, quarter);
    // One spin sweeps π more quaternion angle: at t = 1 the result is -b (the same rotation).
    Quaternion spun = id;
    slerp(spun, quarter, 1, 1);
    expectQuaternion(spun, {-quarter.w, -quarter.x, -quarter.y, -quarter.z});
}

TEST(Math3D, LnRelativeOfTwoRotations) {
    Quaternion a = rotationAbout({0, 1, 0}, 0.2f);
    Quaternion same = a;
    lnRelative(same, a);
    expectQuaternion(same, {0, 0, 0, 0});
    // From a to a further 0.6 rad about y: half the angle along the axis.
    Quaternion b = a;
    quatMultiply(b, rotationAbout({0, 1, 0}, 0.6f));
    Quaternion g = a;
    lnRelative(g, b);
    expectQuaternion(g, {0, 0, 0.3f, 0});
}

TEST(Math3D, LookAt) {
    expectMatrix(lookAt({0, 0, 0}, {0, 0, 5}, 0), identityMatrix());
    Matrix34 side = lookAt({0, 0, 0}, {5, 0, 0}, 0);
    expectVector({side.m[2][0], side.m[2][1], side.m[2][2]}, {1, 0, 0});
    // The translation brings the eye to the origin; the target lies ahead on +z.
    Matrix34 view = lookAt({1, 2, 3}, {1, 2, 13}, 0);
    expectVector(transformPoint(view, {1, 2, 3}), {0, 0, 0});
    expectVector(transformPoint(view, {1, 2, 13}), {0, 0, 10});
    // Up and down: row 2 follows the direction.
    Matrix34 up = lookAt({0, 0, 0}, {0, 3, 3}, 0);
    expectVector({up.m[2][0], up.m[2][1], up.m[2][2]}, {0, std::sqrt(0.5f), std::sqrt(0.5f)});
    // A roll of 90 degrees turns the picture: the world's up ends on the camera's x axis.
    Matrix34 rolled = lookAt({0, 0, 0}, {0, 0, 5}, 90);
    expectVector(transformPoint(rolled, {0, 1, 0}), {-1, 0, 0});
}

TEST(Math3D, LookAtFromTheTargetItselfStaysFinite) {
    Matrix34 m = lookAt({4, 5, 6}, {4, 5, 6}, 30);
    for (auto& row : m.m)
        for (float x : row)
            EXPECT_TRUE(std::isfinite(x));
}

TEST(Math3D, AxesInverse) {
    Matrix34 m = {{{2, 0, 0, 7}, {0, 1, 0, 8}, {0, 0, 1, 9}}};
    expectMatrix(axesInverse(m), {{{0.5f, 0, 0, 7}, {0, 1, 0, 8}, {0, 0, 1, 9}}}, 0);
    Matrix34 flat = {{{2, 0, 0, 7}, {0, 0, 0, 8}, {0, 0, 1, 9}}};
    expectMatrix(axesInverse(flat), {{{1, 0, 0, 7}, {0, 1, 0, 8}, {0, 0, 1, 9}}}, 0);
}

// Quarter turns about one axis each: Rx takes y to z, Ry takes z to x, Rz takes x to y. The
// three together turn x first, then y, then z.
TEST(Math3D, EulerMatrixTurnsXThenYThenZ) {
    const float q = Pi / 2;
    const struct {
        float a, b, c;
        Vector3 from, to;
    } turns[] = {
        {q, 0, 0, {0, 1, 0}, {0, 0, 1}},
        {0, q, 0, {0, 0, 1}, {1, 0, 0}},
        {0, 0, q, {1, 0, 0}, {0, 1, 0}},
        {q, q, 0, {0, 1, 0}, {1, 0, 0}}, // y -> z by Rx, then z -> x by Ry
        {q, q, q, {0, 1, 0}, {0, 1, 0}}, // ... then x -> y by Rz
    };
    for (const auto& t : turns)
        expectVector(transformPoint(eulerMatrix(t.a, t.b, t.c), t.from), t.to);

    const float a = 0.3f, b = -1.1f, c = 2.0f;
    Matrix34 product = eulerMatrix(0, 0, c);
    multiply(product, eulerMatrix(0, b, 0));
    multiply(product, eulerMatrix(a, 0, 0));
    expectMatrix(eulerMatrix(a, b, c), product);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(eulerMatrix(a, b, c).m[i][3], 0.0f);
}
