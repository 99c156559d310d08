#pragma once
// Vectors, 3x4 matrices and quaternions shared by the model readers, the keyframe splines,
// the renderer's transform stage and the scenes.
//
// Single-precision throughout; angles in radians unless a function says degrees. The world is
// the 3DS world with y and z exchanged, so y is up. Every operation works on caller-owned
// values and allocates nothing. Where the result is written into the first argument, the
// comment says so ("in place").
#include <cstdint>

struct Vector3 {
    float x, y, z;
};

// Row-major, three rows of four: row i = (m[i][0], m[i][1], m[i][2], t_i) with t_i = m[i][3].
// A point p maps to M·p + t.
struct Matrix34 {
    float m[3][4];
};

// (w, x, y, z): a rotation by angle a about the unit axis n is (cos(a/2), sin(a/2)·n).
struct Quaternion {
    float w, x, y, z;
};

inline Vector3 operator+(Vector3 a, Vector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3 operator-(Vector3 a, Vector3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3 operator*(float k, Vector3 a) {
    return {k * a.x, k * a.y, k * a.z};
}
inline float dot(Vector3 a, Vector3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float length(Vector3 a);

Matrix34 identityMatrix();

// In place: A := A·B as affine maps (B applied first).
void multiply(Matrix34& a, const Matrix34& b);
Vector3 transformPoint(const Matrix34& m, Vector3 p);
// The view matrix of a camera at eye looking at target; roll in degrees. Row 2 is the unit
// viewing direction; with roll 0 and the target along +z the rotation is the identity.
Matrix34 lookAt(Vector3 eye, Vector3 target, float roll);
// Rows divided by their own squared lengths (the inverse of a matrix with orthogonal rows);
// the identity if any row has squared length 0; the translation column copied unchanged.
Matrix34 axesInverse(const Matrix34& m);
// The rotation Rz(c)·Ry(b)·Rx(a) (x turned first), angles in radians, zero translation.
Matrix34 eulerMatrix(float a, float b, float c);

// In place: a := a·b (Hamilton product).
void quatMultiply(Quaternion& a, const Quaternion& b);
Quaternion quatInverse(const Quaternion& q);
// For a pure quaternion (0, v): (cos|v|, v·sin|v|/|v|), and (1, 0, 0, 0) for v = 0.
Quaternion quatExp(const Quaternion& q);
// (0, v·atan(|v|/w)), with π/2 for w = 0: the splines apply it to pure (0, n) only.
Quaternion quatLn(const Quaternion& q);
Quaternion quatNormalize(const Quaternion& q); // the zero quaternion stays zero
float quatDot(const Quaternion& a, const Quaternion& b);
float quatCosine(const Quaternion& a, const Quaternion& b); // 0 when either is zero
// In place: a := the spherical blend of a and b at t; each unit of spins sweeps π more of
// quaternion angle (one extra full turn). No sign correction: at t = 1 the result is ±b.
void slerp(Quaternion& a, const Quaternion& b, float spins, float t);
Matrix34 quatToMatrix(const Quaternion& q); // zero translation
// In place: a := the logarithm of a⁻¹·b as the rotation splines use it.
void lnRelative(Quaternion& a, const Quaternion& b);
