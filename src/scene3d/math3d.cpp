/*
 * Free functions for vectors, 3x4 affine matrices and quaternions, with no state of their own. The
 * in-place ones build the result in a local and assign it at the end, so passing one object as
 * both arguments still gives the right answer. Where a length or norm could be zero, a guard
 * returns a fixed value instead of dividing by it.
 */
#include "scene3d/math3d.h"

#include <cmath>
#include <numbers>

namespace {
constexpr float Pi = std::numbers::pi_v<float>;

float vectorLength(const Quaternion& q) {
    return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
}
} // namespace

float length(Vector3 a) {
    return std::sqrt(dot(a, a));
}

Matrix34 identityMatrix() {
    return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
}

// Columns 0–2 are A's rotation times B's. Column 3 first gets A's rotation applied to B's
// translation, then A's own translation is added, as B's implicit fourth row (0, 0, 0, 1)
// requires.
void multiply(Matrix34& a, const Matrix34& b) {
    Matrix34 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
        r.m[i][3] += a.m[i][3];
    }
    a = r;
}

Vector3 transformPoint(const Matrix34& m, Vector3 p) {
    return {m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3],
            m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3],
            m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3]};
}

Matrix34 lookAt(Vector3 eye, Vector3 target, float roll) {
    Vector3 d = target - eye;
    // Example: a target straight ahead along +z gives yaw 0, and a target at (3, 0, 3) from the
    // eye gives yaw −π/4.
    float yaw = -std::atan2(d.x, d.z);
    // A camera on its target has no direction: it looks level instead of producing NaN.
    float distance = length(d);
    float pitch = 0;
    // The clamp keeps rounding from pushing d.y / distance past ±1, where asin would return NaN.
    if (distance > 0) pitch = std::asin(std::fmax(-1.0f, std::fmin(1.0f, d.y / distance)));
    float rho = -roll * Pi / 180;
    float sy = std::sin(yaw), cy = std::cos(yaw);
    float sp = std::sin(pitch), cp = std::cos(pitch);
    float sr = std::sin(rho), cr = std::cos(rho);
    Matrix34 r = {{{sy * sr * sp + cr * cy, sr * cp, cr * sy - sr * sp * cy, 0},
                   {sy * cr * sp - sr * cy, cr * cp, -cr * sp * cy - sr * sy, 0},
                   {-cp * sy, sp, cp * cy, 0}}};
    // The translation is −R·eye, so the eye itself maps to the origin of view space.
    for (auto& row : r.m)
        row[3] = -(row[0] * eye.x + row[1] * eye.y + row[2] * eye.z);
    return r;
}

Matrix34 axesInverse(const Matrix34& m) {
    Matrix34 r = m;
    for (auto& row : r.m) {
        // Applied to a point, the result gives its dot product with each row over that row's
        // squared length: row (2, 0, 0) maps (4, 0, 0) to x = 8 / 4 = 2, the point's coordinate
        // along that axis.
        float squared = row[0] * row[0] + row[1] * row[1] + row[2] * row[2];
        if (squared == 0) {
            Matrix34 id = identityMatrix();
            for (int i = 0; i < 3; ++i)
                id.m[i][3] = m.m[i][3];
            return id;
        }
        for (int j = 0; j < 3; ++j)
            row[j] /= squared;
    }
    return r;
}

Matrix34 eulerMatrix(float a, float b, float c) {
    const float sa = std::sin(a), ca = std::cos(a);
    const float sb = std::sin(b), cb = std::cos(b);
    const float sc = std::sin(c), cc = std::cos(c);
    return {{{cb * cc, sa * sb * cc - ca * sc, ca * sb * cc + sa * sc, 0},
             {cb * sc, sa * sb * sc + ca * cc, ca * sb * sc - sa * cc, 0},
             {-sb, sa * cb, ca * cb, 0}}};
}

void quatMultiply(Quaternion& a, const Quaternion& b) {
    Quaternion r;
    r.w = a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z);
    r.x = a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y);
    r.y = a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z);
    r.z = a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x);
    a = r;
}

Quaternion quatInverse(const Quaternion& q) {
    float n = quatDot(q, q);
    if (n == 0) return {0, 0, 0, 0};
    return {q.w / n, -q.x / n, -q.y / n, -q.z / n};
}

Quaternion quatExp(const Quaternion& q) {
    float theta = vectorLength(q);
    // A zero vector part means q is (w, 0, 0, 0); returning cos 0 = 1 with the zero vector avoids
    // 0/0 in k.
    if (theta == 0) return {std::cos(theta), q.x, q.y, q.z};
    float k = std::sin(theta) / theta;
    return {std::cos(theta), q.x * k, q.y * k, q.z * k};
}

Quaternion quatLn(const Quaternion& q) {
    // q.w = 0 takes π/2, the limit of atan as its argument grows, instead of dividing by zero.
    float phi = q.w == 0 ? Pi / 2 : std::atan(vectorLength(q) / q.w);
    return {0, q.x * phi, q.y * phi, q.z * phi};
}

Quaternion quatNormalize(const Quaternion& q) {
    float n = std::sqrt(quatDot(q, q));
    if (n == 0) return q;
    return {q.w / n, q.x / n, q.y / n, q.z / n};
}

float quatDot(const Quaternion& a, const Quaternion& b) {
    return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}

float quatCosine(const Quaternion& a, const Quaternion& b) {
    float n = std::sqrt(quatDot(a, a)) * std::sqrt(quatDot(b, b));
    return n == 0 ? 0 : quatDot(a, b) / n;
}

void slerp(Quaternion& a, const Quaternion& b, float spins, float t) {
    float c = quatDot(a, b);
    float ka, kb;
    // Near |c| = 1, sin θ is close to 0, so a plain linear blend replaces the division. Otherwise,
    // for c = 0 (θ = π/2), spins 0 and t = 0.5: φ = π/4 and ka = kb = sin(π/4) ≈ 0.707.
    if (1 - std::fabs(c) < 1e-6f) {
        ka = 1 - t;
        kb = t;
    } else {
        float theta = std::acos(c);
        float phi = t * (theta + spins * Pi);
        float s = std::sin(theta);
        ka = std::sin(theta - phi) / s;
        kb = std::sin(phi) / s;
    }
    a = {ka * a.w + kb * b.w, ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z};
}

Matrix34 quatToMatrix(const Quaternion& q) {
    float w = q.w, x = q.x, y = q.y, z = q.z;
    return {{{1 - 2 * (y * y + z * z), 2 * x * y - 2 * w * z, 2 * x * z + 2 * w * y, 0},
             {2 * x * y + 2 * w * z, 1 - 2 * (x * x + z * z), 2 * y * z - 2 * w * x, 0},
             {2 * x * z - 2 * w * y, 2 * y * z + 2 * w * x, 1 - 2 * (x * x + y * y), 0}}};
}

void lnRelative(Quaternion& a, const Quaternion& b) {
    // r = a⁻¹·b. Its vector length s and the cosine c of a and b give the angle atan(s/c), and
    // dividing by s scales r's vector part to that angle; when s is 0 the vector part is zero and
    // so is the result.
    Quaternion r = quatInverse(a);
    quatMultiply(r, b);
    float s = vectorLength(r);
    float c = quatCosine(a, b);
    float phi = c == 0 ? Pi / 2 : std::atan(s / c);
    if (s != 0) phi /= s;
    a = {0, r.x * phi, r.y * phi, r.z * phi};
}
