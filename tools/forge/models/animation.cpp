/*
 * Builds animation data for the forge's 3DS models. It samples position tracks with a Hermite
 * spline, builds evenly spaced spin keys, and turns absolute orientations into the relative turns
 * the show chains one after another. It also makes a camera with one key per shot in each track
 * and appends materials to a model.
 */
#include "forge/models/animation.h"

#include <algorithm>
#include <cmath>

namespace forge {

// The keys must be sorted by frame. Frames outside the keyed range clamp to the first or last
// value, and no keys gives a zero vector.
Vec3 pathAt(const std::vector<VectorKey>& keys, float frame) {
    if (keys.empty()) return {};
    if (frame <= float(keys.front().frame)) return keys.front().value;
    if (frame >= float(keys.back().frame)) return keys.back().value;
    size_t i = 0;
    // The clamps above guarantee a later key whose frame is not below `frame`, so this search
    // cannot run past the end.
    while (float(keys[i + 1].frame) < frame)
        ++i;
    const size_t n = keys.size();
    const VectorKey &a = keys[i], &b = keys[i + 1];
    // Tangents over the neighbours, scaled to the segment's frames.
    auto tangent = [&](size_t k) {
        // Each tangent is a central difference over the key's neighbours, divided by their frame
        // span. The end keys use themselves as one neighbour. With keys at frames 0, 10 and 20
        // holding values 0, 10 and 40, the middle tangent is 40 / 20 = 2 per frame.
        const size_t p = k == 0 ? 0 : k - 1, s = std::min(k + 1, n - 1);
        const float span = float(keys[s].frame - keys[p].frame);
        return span > 0 ? (keys[s].value - keys[p].value) * (1.0f / span) : Vec3{};
    };
    // `len` is positive, because a.frame < frame <= b.frame.
    const float len = float(b.frame - a.frame);
    const float t = (frame - float(a.frame)) / len;
    const float t2 = t * t, t3 = t2 * t;
    // These are the Hermite basis weights. At t = 0 only h1 is 1, giving a; at t = 1 only h2 is,
    // giving b. The tangents are multiplied by `len` to convert per-frame slopes into per-segment
    // ones.
    const float h1 = 2 * t3 - 3 * t2 + 1, h2 = 3 * t2 - 2 * t3, h3 = t3 - 2 * t2 + t, h4 = t3 - t2;
    return a.value * h1 + b.value * h2 + tangent(i) * (h3 * len) + tangent(i + 1) * (h4 * len);
}

// The first key turns by 0, and each of the `steps` keys after it adds one equal step. With turns
// 1 and steps 4, each key adds 1.5708 radians. Frames come from integer division, so with first 0
// and last 10 they are 2, 5, 7 and 10. Fewer than 2 steps are raised to 2.
std::vector<RotationKey> spinKeys(Vec3 axis, float turns, int first, int last, int steps) {
    steps = std::max(steps, 2);
    std::vector<RotationKey> keys{{first, 0.0f, axis, {}}};
    const float step = turns * 6.28318531f / float(steps);
    for (int i = 1; i <= steps; ++i)
        keys.push_back({first + (last - first) * i / steps, step, axis, {}});
    return keys;
}

namespace {
struct Quat {
    float w, x, y, z;
};
Quat product(Quat a, Quat b) { // a·b: b first, then a
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
            a.w * b.x + b.w * a.x + a.y * b.z - a.z * b.y,
            a.w * b.y + b.w * a.y + a.z * b.x - a.x * b.z,
            a.w * b.z + b.w * a.z + a.x * b.y - a.y * b.x};
}
Quat ofTurn(float angle, Vec3 axis) {
    const Vec3 n = normalised(axis);
    const float s = std::sin(angle / 2);
    return {std::cos(angle / 2), n.x * s, n.y * s, n.z * s};
}
} // namespace

std::vector<RotationKey> turnsThrough(const std::vector<RotationKey>& orientations) {
    std::vector<RotationKey> keys;
    Quat previous{1, 0, 0, 0};
    for (const RotationKey& o : orientations) {
        const Quat q = ofTurn(o.angle, o.axis);
        // The show applies each key after the previous one: relative = q · previous⁻¹.
        Quat r = product(q, {previous.w, -previous.x, -previous.y, -previous.z});
        // A quaternion and its negation describe the same rotation. Forcing w >= 0 keeps each
        // relative angle between 0 and pi.
        if (r.w < 0) r = {-r.w, -r.x, -r.y, -r.z}; // the shorter way round
        const float s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
        // The angle comes from atan2 of the vector length and w, which stays accurate for both
        // very small and very large turns.
        const float angle = 2 * std::atan2(s, r.w);
        keys.push_back(
            {o.frame, angle, s > 0 ? Vec3{r.x / s, r.y / s, r.z / s} : Vec3{0, 1, 0}, o.spline});
        // The next key is measured from this orientation as it was asked for, not from the rebuilt
        // relative turn, so rounding does not build up along the track.
        previous = q;
    }
    return keys;
}

// With no shots, position and target keep the ModelCamera defaults and all three tracks stay
// empty.
ModelCamera cameraThrough(const std::string& name, const std::vector<CameraShot>& shots) {
    ModelCamera c;
    c.name = name;
    for (const CameraShot& s : shots) {
        c.positionKeys.push_back({s.frame, s.at, {}});
        c.targetKeys.push_back({s.frame, s.target, {}});
        c.rollKeys.push_back({s.frame, s.roll, {}});
    }
    if (!shots.empty()) {
        c.position = shots.front().at;
        c.target = shots.front().target;
    }
    return c;
}

int addMaterial(Model& model, const std::string& name, const std::string& mapFile, bool transparent,
                bool twoSided) {
    ModelMaterial m;
    m.name = name;
    m.mapFile = mapFile;
    m.transparent = transparent;
    m.twoSided = twoSided;
    model.materials.push_back(m);
    // Returns the new material's index in `model.materials`. Names are not checked, so adding one
    // twice makes two entries.
    return int(model.materials.size() - 1);
}

} // namespace forge
