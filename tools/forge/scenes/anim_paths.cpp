#include "forge/scenes/anim_paths.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace forge {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegree = kPi / 180.0f;

Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 normalised(Vec3 v) {
    const float l = std::sqrt(dot(v, v));
    return l == 0.0f ? v * 0.00001f : v * (1.0f / l);
}

// A waypoint of a smooth curve in time: Hermite segments with finite-difference tangents.
struct Waypoint {
    float t;
    float v[3];
};

float smoothAt(const std::vector<Waypoint>& w, float t, int c) {
    if (t <= w.front().t) return w.front().v[c];
    if (t >= w.back().t) return w.back().v[c];
    size_t k = 0;
    while (w[k + 1].t < t)
        ++k;
    const auto tangent = [&](size_t i) {
        const size_t a = i == 0 ? 0 : i - 1, b = std::min(i + 1, w.size() - 1);
        return (w[b].v[c] - w[a].v[c]) / (w[b].t - w[a].t);
    };
    const float span = w[k + 1].t - w[k].t, s = (t - w[k].t) / span;
    const float h1 = 2 * s * s * s - 3 * s * s + 1, h2 = 3 * s * s - 2 * s * s * s;
    const float h3 = s * s * s - 2 * s * s + s, h4 = s * s * s - s * s;
    return h1 * w[k].v[c] + h2 * w[k + 1].v[c] + (h3 * tangent(k) + h4 * tangent(k + 1)) * span;
}

Vec3 curveAt(const std::vector<Waypoint>& w, float t) {
    return {smoothAt(w, t, 0), smoothAt(w, t, 1), smoothAt(w, t, 2)};
}

// Waypoints given as (angle in degrees about the y axis, radius, height).
Vec3 cylindrical(Vec3 c) {
    return {c.y * std::cos(c.x * kDegree), c.z, c.y * std::sin(c.x * kDegree)};
}

std::vector<PathKey> sampled(int last, int step, const std::function<Vec3(float)>& at) {
    std::vector<PathKey> keys;
    for (int f = 0; f <= last; f += step) {
        const Vec3 v = at(float(f));
        keys.push_back({v.x, v.y, v.z, uint16_t(f)});
    }
    return keys;
}

float smoothstep(float a, float b, float t) {
    const float s = std::clamp((t - a) / (b - a), 0.0f, 1.0f);
    return s * s * (3 - 2 * s);
}

// ---- Anim1 ------------------------------------------------------------------------------------

constexpr int kAnim1Last = 6800; // beyond the scene's end, so Repeat never wraps

// The camera in (angle, radius, height). The view always leans towards the room's centre, so
// outside the ring of pillars (at 45 + 90 k degrees) the camera keeps between two of them, and
// passes a pillar's angle only high enough to look over it. The empty room from above, a dive
// in between two pillars, a turn around the centre inside the ring, out again between two
// others; then slow orbits of the centre where the objects appear.
const std::vector<Waypoint>& anim1Camera() {
    static const std::vector<Waypoint> w = {
        {0, {0, 260, 300}},      {500, {60, 250, 265}},   {900, {90, 240, 150}},
        {1300, {90, 200, 55}},   {1600, {100, 75, 45}},   {1900, {145, 70, 45}},
        {2200, {190, 70, 50}},   {2500, {180, 170, 80}},  {2750, {165, 200, 110}}, // the bead
        {3400, {190, 150, 70}},  {4000, {205, 200, 110}}, // the small ball's runs
        {4400, {225, 250, 240}}, {4800, {250, 200, 120}}, // over a pillar, down the bore
        {5300, {235, 260, 150}},                          // rods and bored ball
        {5700, {235, 270, 175}}, {6300, {285, 260, 165}}, {kAnim1Last, {310, 260, 165}},
    };
    return w;
}

// What the camera frames: the room's centre, then the objects as they come.
const std::vector<Waypoint>& anim1Look() {
    static const std::vector<Waypoint> w = {
        {0, {0, 0, 0}},     {900, {0, 30, 0}},  {1300, {0, 40, 0}}, {2300, {0, 45, 0}},
        {2750, {0, 70, 0}}, {4000, {0, 70, 0}}, {5300, {0, 60, 0}}, {kAnim1Last, {0, 60, 0}},
    };
    return w;
}

Vec3 anim1CameraAt(float t) {
    return cylindrical(curveAt(anim1Camera(), t));
}

// Upright, leaning into the turn around the centre.
Vec3 anim1UpAt(float t) {
    const Vec3 c = curveAt(anim1Camera(), t);
    const float bank = 0.12f * smoothstep(1300, 1600, t) * (1.0f - smoothstep(2200, 2500, t));
    const Vec3 along = {-std::sin(c.x * kDegree), 0, std::cos(c.x * kDegree)};
    return normalised(Vec3{0, 1, 0} + along * bank);
}

// The bead bobs over the centre, then holds still for the small ball's runs.
Vec3 anim1BeadAt(float t) {
    const float bob = 14.0f * std::sin(2.0f * kPi * (t - 2750.0f) / 625.0f) *
                      (1.0f - smoothstep(3500.0f, 3950.0f, t));
    return {0, 70.0f + bob, 0};
}

} // namespace

ViewRays viewRays(Vec3 position, Vec3 target, Vec3 up, float halfExtent, int width, int height) {
    const float a = float(height) / float(width);
    const Vec3 f = normalised(target - position);
    const Vec3 r = normalised(cross(f, up));
    const Vec3 u = normalised(cross(r, f)) * a;
    const Vec3 c0 = (f + r + u) * halfExtent - position;
    const Vec3 c1 = (f - r + u) * halfExtent - position;
    const Vec3 c2 = (f + r - u) * halfExtent - position;
    const Vec3 d0 = normalised(c0), d1 = normalised(c1), d2 = normalised(c2);
    return {position, d0,    (d1 - d0) * (1.0f / float(width)), (d2 - d0) * (1.0f / float(height)),
            width,    height};
}

bool projectPoint(const ViewRays& rays, Vec3 point, float& column, float& row) {
    // point - eye = l d0 + (l column) dX + (l row) dY, by Cramer's rule.
    const Vec3 p = point - rays.eye;
    const float det = dot(rays.first, cross(rays.stepX, rays.stepY));
    if (det == 0.0f) return false;
    const float l = dot(p, cross(rays.stepX, rays.stepY)) / det;
    if (l <= 0.0f) return false;
    column = dot(rays.first, cross(p, rays.stepY)) / det / l;
    row = dot(rays.first, cross(rays.stepX, p)) / det / l;
    return true;
}

Vec3 aimTarget(Vec3 position, Vec3 look, Vec3 up, float halfExtent, int width, int height) {
    // First guess: the centre ray is about halfExtent x forward - position; find the unit
    // forward for which it points along look - position: |m v + position| = halfExtent.
    const Vec3 v = look - position;
    const float a = dot(v, v), b = 2.0f * dot(v, position),
                c = dot(position, position) - halfExtent * halfExtent;
    const float disc = std::max(b * b - 4.0f * a * c, 0.0f); // out of reach: the nearest
    const float m = (-b + std::sqrt(disc)) / (2.0f * a);
    Vec3 forward = normalised(v * m + position);
    // Then Newton steps on yaw and pitch until `look` appears at the picture's centre.
    float yaw = std::atan2(forward.z, forward.x), pitch = std::asin(forward.y);
    const auto error = [&](float y, float p, float& dc, float& dr) {
        const Vec3 f = {std::cos(p) * std::cos(y), std::sin(p), std::cos(p) * std::sin(y)};
        float column, row;
        const ViewRays rays = viewRays(position, position + f, up, halfExtent, width, height);
        if (!projectPoint(rays, look, column, row)) return false;
        dc = column - 0.5f * float(width);
        dr = row - 0.5f * float(height);
        return true;
    };
    for (int k = 0; k < 12; ++k) {
        float c0, r0, cy, ry, cp, rp;
        const float h = 0.002f;
        if (!error(yaw, pitch, c0, r0) || !error(yaw + h, pitch, cy, ry) ||
            !error(yaw, pitch + h, cp, rp))
            break;
        if (std::fabs(c0) < 0.05f && std::fabs(r0) < 0.05f) break;
        const float j00 = (cy - c0) / h, j01 = (cp - c0) / h, j10 = (ry - r0) / h,
                    j11 = (rp - r0) / h;
        const float det = j00 * j11 - j01 * j10;
        if (std::fabs(det) < 1e-6f) break;
        yaw -= std::clamp((j11 * c0 - j01 * r0) / det, -0.3f, 0.3f);
        pitch =
            std::clamp(pitch - std::clamp((j00 * r0 - j10 * c0) / det, -0.3f, 0.3f), -1.4f, 1.4f);
    }
    forward = {std::cos(pitch) * std::cos(yaw), std::sin(pitch), std::cos(pitch) * std::sin(yaw)};
    return position + forward * 100.0f;
}

std::vector<NamedPath> anim1Paths() {
    const auto light = [](float t) {
        const float angle = 30.0f + 0.055f * t;
        return cylindrical({angle, 230.0f, 270.0f + 30.0f * std::sin(t / 900.0f)});
    };
    const auto hole = [](float t) {
        // Along z through the bead's centre: from near the far wall to the near one and back.
        const Vec3 bead = anim1BeadAt(t);
        const float z = -330.0f * std::cos(2.0f * kPi * std::max(t - 4000.0f, 0.0f) / 1300.0f);
        return Vec3{bead.x, bead.y, z};
    };
    const auto slide = [](float t, float phase) {
        return 60.0f * std::sin(2.0f * kPi * std::max(t - 5700.0f, 0.0f) / 500.0f + phase);
    };
    const auto rodZ = [&](float t) { return Vec3{0, 72, slide(t, 0)}; };
    const auto rodX = [&](float t) { return Vec3{slide(t, kPi / 2), 48, 0}; };
    const auto boredBall = [](float t) {
        return Vec3{0, 60.0f + 6.0f * std::sin(std::max(t - 5300.0f, 0.0f) / 80.0f), 0};
    };
    const auto target = [](float t) {
        return aimTarget(anim1CameraAt(t), curveAt(anim1Look(), t), anim1UpAt(t), kAnim1HalfExtent,
                         320, 170);
    };
    constexpr int step = 50;
    return {{"camera_p.a", sampled(kAnim1Last, step, anim1CameraAt)},
            {"camera_l.a", sampled(kAnim1Last, step, target)},
            {"camera_t.a", sampled(kAnim1Last, step, anim1UpAt)},
            {"light_p.a", sampled(kAnim1Last, step, light)},
            {"brefl.a", sampled(kAnim1Last, step, anim1BeadAt)},
            {"Csg1.a", sampled(kAnim1Last, step, hole)},
            {"Cyl1.a", sampled(kAnim1Last, step, rodZ)},
            {"Cyl2.a", sampled(kAnim1Last, step, rodX)},
            {"Ebcsg.a", sampled(kAnim1Last, step, boredBall)}};
}

// ---- Anim2 ------------------------------------------------------------------------------------

namespace {

constexpr int kAnim2Last = 640; // each shot runs 600 clock units

// A slow orbit of the centre, high enough to pass over the rods (y = 50) of the second shot.
Vec3 anim2CameraAt(float t) {
    const float s = t / 600.0f;
    return cylindrical(
        {215.0f - 150.0f * s, 78.0f + 8.0f * std::sin(kPi * s), 92.0f - 10.0f * std::sin(kPi * s)});
}

Vec3 anim2AngleAt(float t) {
    return {(215.0f - 150.0f * t / 600.0f) * kDegree, 0, 0};
}

} // namespace

std::vector<NamedPath> anim2Paths() {
    const auto target = [](float t) {
        return aimTarget(anim2CameraAt(t), {0, 22, 0}, {0, 1, 0}, kAnim2HalfExtent, 152, 132);
    };
    const auto upright = [](float t) {
        const float a = anim2AngleAt(t).x;
        const Vec3 along = {-std::sin(a), 0, std::cos(a)};
        return normalised(Vec3{0, 1, 0} + along * (0.05f * std::sin(t / 90.0f)));
    };
    const auto rolled = [](float t) {
        // The second view leans over, rolling slowly back towards upright.
        const float a = anim2AngleAt(t).x;
        const Vec3 along = {-std::sin(a), 0, std::cos(a)};
        return normalised(Vec3{0, 1, 0} + along * (0.42f - 0.25f * t / 600.0f));
    };
    const auto light = [](float t, float lead, float radius, float height) {
        const float a = anim2AngleAt(t).x / kDegree + lead;
        return cylindrical({a, radius, height});
    };
    constexpr int step = 20;
    return {{"camera2p.a", sampled(kAnim2Last, step, anim2CameraAt)},
            {"camera2l.a", sampled(kAnim2Last, step, target)},
            {"camera2t.a", sampled(kAnim2Last, step, upright)},
            {"camer2t2.a", sampled(kAnim2Last, step, rolled)},
            {"light2p.a",
             sampled(kAnim2Last, step, [&](float t) { return light(t, 50.0f, 220.0f, 260.0f); })},
            {"light3p.a",
             sampled(kAnim2Last, step, [&](float t) { return light(t, -70.0f, 260.0f, 170.0f); })}};
}

} // namespace forge
