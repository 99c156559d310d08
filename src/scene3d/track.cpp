/*
 * Reads one object's keyframe track from the loaded bytes, sets up its spline, and evaluates
 * tracks at a frame. readTrack starts at the chunk position the walk recorded and checks that each
 * key fits before reading it. It turns relative rotation keys into absolute quaternions, then
 * calls setUpVectorSpline (position, target, scale, roll) or setUpRotationSpline. Evaluation uses
 * place to map a frame to a held key or an eased segment, then interpolates with Hermite curves or
 * quaternion slerps. A track built or changed with appendKey must be set up again before
 * evaluation, because evaluation reads the tangents and control quaternions that set-up writes.
 */
#include "scene3d/track.h"

#include "scene3d/chunk_reader.h"
#include "scene3d/scene3d.h"

#include <bit>
#include <cmath>
#include <memory>
#include <numbers>

namespace {
constexpr float Pi = std::numbers::pi_v<float>;
constexpr float TwoPi = 2 * Pi;

// The word used in error messages; a value outside the enum gives "unknown".
const char* trackWord(TrackType type) {
    switch (type) {
    case TrackType::Position:
        return "position";
    case TrackType::Target:
        return "target";
    case TrackType::Rotation:
        return "rotation";
    case TrackType::Scale:
        return "scale";
    case TrackType::Roll:
        return "roll";
    }
    return "unknown";
}

// A value outside the enum, or a track the walk did not find, gives 0, which readTrack reports as
// "Could not read".
uint32_t trackAt(const ObjectEntry& e, TrackType type) {
    switch (type) {
    case TrackType::Position:
        return e.positionTrackAt;
    case TrackType::Target:
        return e.targetTrackAt;
    case TrackType::Rotation:
        return e.rotationTrackAt;
    case TrackType::Scale:
        return e.scaleTrackAt;
    case TrackType::Roll:
        return e.rollTrackAt;
    }
    return 0;
}

// Bytes of a key's value after its optional parameters: one float for roll, an angle plus an axis
// for rotation, three floats otherwise.
uint32_t valueBytes(TrackType type) {
    switch (type) {
    case TrackType::Roll:
        return 4;
    case TrackType::Rotation:
        return 16;
    default:
        return 12;
    }
}

// The spline weights of a key from its tension, continuity and bias, with the adjustments
// for unequal segment lengths (1 at the ends of a track).
struct Weights {
    float a, b, c, d;
};

// h = (1 - tension) / 2. With tension, continuity and bias 0 and both adjustments 1, all four
// weights are 0.5, so a key's tangents are the mean of its two neighbour differences.
Weights weights(const TrackKey& k, float inAdj, float outAdj) {
    float h = (1 - k.tension) / 2;
    float c = k.continuity, b = k.bias;
    return {h * (1 - c) * (1 + b) * inAdj, h * (1 + c) * (1 - b) * inAdj,
            h * (1 + c) * (1 + b) * outAdj, h * (1 - c) * (1 - b) * outAdj};
}

void adjustments(const TrackKey& p, const TrackKey& k, const TrackKey& s, float& inAdj,
                 float& outAdj) {
    // K = 2 / (frames from p to s). With p at 0, k at 10 and s at 30: a1 = 2/3 and a2 = 4/3. With
    // continuity 0 that gives inAdj 0.667 and outAdj 1.333, so the longer following segment gets
    // the larger outgoing tangent. With |continuity| = 1 both become 1.
    float K = 2.0f / float(int(s.frame) - int(p.frame));
    float a1 = K * float(int(k.frame) - int(p.frame));
    float a2 = K * float(int(s.frame) - int(k.frame));
    float c = std::fabs(k.continuity);
    inAdj = a1 + c - c * a1;
    outAdj = a2 + c - c * a2;
}

// The outgoing tangent of a track's first key (and the incoming one of its last): delta spans
// the three end keys, step is the end segment, share its part of the three keys' frames.
Vector3 endTangent(Vector3 delta, Vector3 step, float share) {
    // Simplifies to 1.5·step − share·delta. For keys at frames 0, 10 and 20 with values 0, 1 and
    // 4: share = 10/40 = 0.25, so the tangent is 1.5 − 1 = 0.5.
    return 0.5f * delta + 1.5f * (step - 0.5f * delta) + (0.25f - share) * delta;
}

// Component-wise helpers: the control-point arithmetic below adds and scales quaternions as
// four-vectors.
Quaternion scaled(const Quaternion& q, float k) {
    return {k * q.w, k * q.x, k * q.y, k * q.z};
}
Quaternion sum(const Quaternion& a, const Quaternion& b) {
    return {a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z};
}

// The accumulated angles differ by more than a full turn. The neighbour's rotation alone cannot
// express that spin, so rotationControls uses quarterTurn instead.
bool turnApart(const TrackKey& a, const TrackKey& b) {
    return std::fabs(b.angleSum - a.angleSum) > 6.283184307179586f; // 2π - 1e-6
}

// A quaternion with w = 0 and vector part axis·π/2, used as a difference term in place of
// lnRelative's result.
Quaternion quarterTurn(Vector3 axis) {
    return {0, axis.x * Pi / 2, axis.y * Pi / 2, axis.z * Pi / 2};
}

// A neighbour's rotation taken on the key's side of the sphere.
Quaternion sameSide(const Quaternion& neighbour, const Quaternion& key) {
    // If the dot product is negative, the neighbour is normalized and its vector part negated;
    // otherwise it is returned as given.
    if (quatDot(neighbour, key) >= 0) return neighbour;
    Quaternion r = quatNormalize(neighbour);
    return {r.w, -r.x, -r.y, -r.z};
}

// g1 and g2 are lnRelative differences towards the previous and next key. x and y mix them with
// the key's weights, and controlIn and controlOut are the key's rotation multiplied by quatExp of
// x and y. With tension, continuity and bias 0 and adjustments 1, x = y = 0.25·(g1 − g2), so both
// controls are equal.
void rotationControls(TrackKey& c, const TrackKey* p, const TrackKey* s) {
    Quaternion g1 = {0, 0, 0, 0}, g2 = {0, 0, 0, 0};
    if (p) {
        if (turnApart(*p, c)) {
            g1 = quarterTurn(c.axis);
        } else {
            g1 = sameSide(p->rotation, c.rotation);
            lnRelative(g1, c.rotation);
        }
    }
    if (s) {
        if (turnApart(c, *s)) {
            g2 = quarterTurn(s->axis);
        } else {
            g2 = c.rotation;
            lnRelative(g2, sameSide(s->rotation, c.rotation));
        }
    }
    // An end key has one neighbour, so that one difference stands for both.
    if (!p) g1 = g2;
    if (!s) g2 = g1;
    float inAdj = 1, outAdj = 1;
    if (p && s) adjustments(*p, c, *s, inAdj, outAdj);
    Weights w = weights(c, inAdj, outAdj);
    Quaternion x = scaled(sum(scaled(g1, w.c), scaled(g2, w.d - 1)), 0.5f);
    Quaternion y = scaled(sum(scaled(g1, 1 - w.a), scaled(g2, -w.b)), 0.5f);
    c.controlIn = c.rotation;
    quatMultiply(c.controlIn, quatExp(x));
    c.controlOut = c.rotation;
    quatMultiply(c.controlOut, quatExp(y));
}

// Eases are scaled to sum 1 when their sum exceeds 1. With easeFrom = easeTo = 0.5, k = 1: t =
// 0.25 gives 0.125, t = 0.5 gives 0.5 and t = 0.75 gives 0.875. The curve runs through 0 at t = 0
// and 1 at t = 1.
float ease(float t, float easeFrom, float easeTo) {
    float e = easeFrom + easeTo;
    if (e == 0) return t;
    if (e > 1) {
        easeFrom /= e;
        easeTo /= e;
    }
    float k = 1 / (2 - easeFrom - easeTo);
    // An ease of 0 on one side has no curved part there: the line continues (no 0/0).
    if (t < easeFrom && easeFrom > 0) return k / easeFrom * t * t;
    if (t < 1 - easeTo || easeTo == 0) return k * (2 * t - easeFrom);
    return 1 - k / easeTo * (1 - t) * (1 - t);
}

// Where a frame falls on a track: a key whose value holds, or a segment q..s at t (eased).
struct Place {
    const TrackKey* held;
    const TrackKey* q;
    const TrackKey* s;
    float t;
};

// With Hold, any frame past the last key holds it; Hold is tested before Repeat. Repeat takes the
// frame modulo the last key's frame, so frame 75 with the last key at 30 becomes 15. Wrap takes it
// modulo the track's frame count.
Place place(const Track& track, int32_t frame, uint32_t modes) {
    const std::vector<TrackKey>& keys = track.keys;
    if (keys.size() == 1) return {&keys[0], nullptr, nullptr, 0};
    const TrackKey& last = keys.back();
    // A negative frame converts to a large unsigned value, so −1 becomes 65535.
    uint16_t f = uint16_t(frame);
    uint16_t lastFrame = last.frame;
    if (f > lastFrame && (modes & TrackMode::Hold)) return {&last, nullptr, nullptr, 0};
    if ((modes & TrackMode::Repeat) && lastFrame != 0) f = uint16_t(f % lastFrame);
    if (modes & TrackMode::Wrap) {
        if (track.frames != 0) f = uint16_t(f % track.frames);
        if (f > lastFrame) return {&last, nullptr, nullptr, 0};
    }
    size_t k = 0;
    // The search stops at the last segment. A frame past the last key, without Hold or Wrap,
    // therefore gets t above 1, and one before the first key gets t below 0.
    while (k + 2 < keys.size() && keys[k + 1].frame < f)
        ++k;
    const TrackKey& q = keys[k];
    const TrackKey& s = keys[k + 1];
    // Two keys on one frame make an empty segment: a tiny length instead of a division by 0.
    float span = float(int(s.frame) - int(q.frame));
    if (span == 0) span = 0.0001f;
    // For q at frame 10, s at 30 and frame 15, t = 0.25 before easing; the ease values are q's
    // easeFrom and s's easeTo.
    float t = float(int(f) - int(q.frame)) / span;
    return {nullptr, &q, &s, ease(t, q.easeFrom, s.easeTo)};
}

// Cubic Hermite basis: t = 0 gives p0 and t = 1 gives p1. The tangents are per segment, not per
// frame.
float hermite(float t, float p0, float p1, float out0, float in1) {
    float t2 = t * t, t3 = t2 * t;
    float h1 = 2 * t3 - 3 * t2 + 1, h2 = 3 * t2 - 2 * t3, h3 = t3 - 2 * t2 + t, h4 = t3 - t2;
    return h1 * p0 + h2 * p1 + h3 * out0 + h4 * in1;
}

bool empty(const Track* track) {
    return !track || track->keys.empty();
}

// Every number a key was read with (a NaN or an infinity would spread through the spline).
bool finiteKey(const TrackKey& key) {
    const float numbers[] = {key.tension,    key.continuity, key.bias,       key.easeTo,
                             key.easeFrom,   key.value.x,    key.value.y,    key.value.z,
                             key.axis.x,     key.axis.y,     key.axis.z,     key.angleSum,
                             key.rotation.w, key.rotation.x, key.rotation.y, key.rotation.z};
    for (float n : numbers)
        if (!std::isfinite(n)) return false;
    return true;
}
} // namespace

// On a count of 0 it returns null with lastCount 0. Ownership of the returned track passes to the
// caller.
Track* Scene3D::readTrack(int32_t i, TrackType type) {
    const ObjectEntry& e = entry(i);
    uint32_t at = trackAt(e, type);
    const char* word = trackWord(type);
    if (at == 0) fail3ds("Could not read %s track (Object \"%s\").", word, e.name);
    ChunkReader r = payloadAt(*this, at);
    if (!r.fits(14)) fail3ds("The %s track runs past its chunk (Object \"%s\").", word, e.name);
    r.pos += 10; // flags and eight unused bytes
    // The count is stored in 32 bits, but only its low 16 bits are kept.
    uint16_t n = uint16_t(r.u32());
    lastCount = 0;
    if (n == 0) return nullptr;
    // A rotation spline cannot have exactly two keys: only the first is read.
    if (n == 2 && type == TrackType::Rotation) n = 1;
    // A lower bound only: each key has at least 6 bytes plus its value. The checks inside the loop
    // cover the optional parameter floats.
    if (!r.fits(uint64_t(n) * (6 + valueBytes(type))))
        fail3ds("The %u keys of the %s track run past its chunk (Object \"%s\").", unsigned(n),
                word, e.name);

    auto track = std::make_unique<Track>();
    track->frames = frameCount;
    track->keys.reserve(n);
    Quaternion accumulated = {1, 0, 0, 0};
    float angleSum = 0;
    for (uint16_t k = 0; k < n; ++k) {
        TrackKey key;
        if (!r.fits(6))
            fail3ds("Key %u of the %s track runs past its chunk (Object \"%s\").", k, word, e.name);
        key.frame = uint16_t(r.u32());
        uint16_t flags = r.u16();
        // One float follows for each set bit of the flags word.
        if (!r.fits(4 * uint64_t(std::popcount(flags)) + valueBytes(type)))
            fail3ds("Key %u of the %s track runs past its chunk (Object \"%s\").", unsigned(k),
                    word, e.name);
        float* parameters[5] = {&key.tension, &key.continuity, &key.bias, &key.easeTo,
                                &key.easeFrom};
        // Bits 0 to 4 fill tension, continuity, bias, easeTo and easeFrom in that order.
        for (int bit = 0; bit < 16; ++bit) {
            if (!(flags & (1 << bit))) continue;
            float value = r.f32();
            if (bit < 5) *parameters[bit] = value; // the other announced numbers are skipped
        }
        switch (type) {
        case TrackType::Roll:
            key.roll = r.f32();
            // evalReal reads roll for values but outTangent.x for tangents. setUpVectorSpline
            // computes those tangents from value, so roll is copied into value.x.
            key.value = {key.roll, 0, 0};
            break;
        case TrackType::Rotation: {
            // angleSum adds the raw key angles; turnApart and evalRotation's spin count compare
            // these sums.
            float angle = r.f32();
            key.axis = r.exchanged();
            angleSum += angle;
            key.angleSum = angleSum;
            float s = std::sin(angle / 2);
            // The key is relative: applied after the previous absolute rotation.
            Quaternion relative = {std::cos(angle / 2), s * key.axis.x, s * key.axis.y,
                                   s * key.axis.z};
            quatMultiply(relative, accumulated);
            accumulated = relative;
            key.rotation = accumulated;
            break;
        }
        default:
            key.value = r.exchanged();
            break;
        }
        // Checked after the value is read, so every field the key was given is covered.
        if (!finiteKey(key))
            fail3ds("Key %u of the %s track holds a number that is not finite (Object \"%s\").",
                    unsigned(k), word, e.name);
        track->keys.push_back(key);
    }
    if (type == TrackType::Rotation)
        setUpRotationSpline(*track);
    else
        setUpVectorSpline(*track);
    lastCount = track->keyCount();
    return track.release();
}

Track* Scene3D::readTrack(const char* name, TrackType type) {
    return readTrack(findObject(name), type);
}

// Adds the key without set-up; call the matching set-up function again before evaluating.
void appendKey(Track& track, const TrackKey& key) {
    track.keys.push_back(key);
}

// After this, every evaluation of the track fails as an empty spline.
void emptyTrack(Track& track) {
    track.keys = {};
}

// A single key needs no tangents, because place holds it. The first key's inTangent and the last
// key's outTangent are never read by evaluation.
void setUpVectorSpline(Track& track) {
    std::vector<TrackKey>& k = track.keys;
    size_t n = k.size();
    if (n == 0) fail3ds("Can not initialize an empty spline.");
    if (n == 1) return;
    // With values 0 and 10 and tension 0, both tangents are 10. The Hermite curve then reduces to
    // 10·t, a straight line.
    if (n == 2) {
        Vector3 step = k[1].value - k[0].value;
        k[0].inTangent = {0, 0, 0};
        k[0].outTangent = (1 - k[0].tension) * step;
        k[1].outTangent = {0, 0, 0};
        k[1].inTangent = (1 - k[1].tension) * step;
        return;
    }
    for (size_t i = 1; i + 1 < n; ++i) {
        Vector3 g1 = k[i].value - k[i - 1].value;
        Vector3 g2 = k[i + 1].value - k[i].value;
        float inAdj, outAdj;
        adjustments(k[i - 1], k[i], k[i + 1], inAdj, outAdj);
        Weights w = weights(k[i], inAdj, outAdj);
        k[i].inTangent = w.a * g1 + w.b * g2;
        k[i].outTangent = w.c * g1 + w.d * g2;
    }
    float firstShare =
        float(int(k[1].frame) - int(k[0].frame)) / (2 * float(int(k[2].frame) - int(k[0].frame)));
    k[0].outTangent = endTangent(k[2].value - k[0].value, k[1].value - k[0].value, firstShare);
    const TrackKey &a = k[n - 3], &m = k[n - 2], &z = k[n - 1];
    float lastShare = float(int(z.frame) - int(m.frame)) / (2 * float(int(z.frame) - int(a.frame)));
    k[n - 1].inTangent = endTangent(z.value - a.value, z.value - m.value, lastShare);
}

// readTrack trims a two-key rotation track to one key, so this failure is reached only by tracks
// built with appendKey.
void setUpRotationSpline(Track& track) {
    std::vector<TrackKey>& k = track.keys;
    size_t n = k.size();
    if (n == 0) fail3ds("Can not initialize rotation spline (empty).");
    if (n == 2) fail3ds("Can not initialize rotation spline (2 keys).");
    if (n == 1) return;
    for (size_t i = 1; i + 1 < n; ++i)
        rotationControls(k[i], &k[i - 1], &k[i + 1]);
    // The first key has only a successor, so its missing predecessor difference copies the
    // successor's.
    rotationControls(k[0], nullptr, &k[1]);
    // The last key is paired with the first key of the track, not the one before it.
    rotationControls(k[n - 1], &k[0], nullptr);
}

float evalReal(const Track* track, int32_t frame, uint32_t modes) {
    if (empty(track)) fail3ds("Can not get real frame values (empty spline).");
    Place at = place(*track, frame, modes);
    if (at.held) return at.held->roll;
    return hermite(at.t, at.q->roll, at.s->roll, at.q->outTangent.x, at.s->inTangent.x);
}

Vector3 evalVector(const Track* track, int32_t frame, uint32_t modes) {
    if (empty(track)) fail3ds("Can not get vertex frame values (empty spline).");
    Place at = place(*track, frame, modes);
    if (at.held) return at.held->value;
    const TrackKey &q = *at.q, &s = *at.s;
    return {hermite(at.t, q.value.x, s.value.x, q.outTangent.x, s.inTangent.x),
            hermite(at.t, q.value.y, s.value.y, q.outTangent.y, s.inTangent.y),
            hermite(at.t, q.value.z, s.value.z, q.outTangent.z, s.inTangent.z)};
}

// If the keys' angle sums differ by 7 radians, spins = trunc(7 / 2π) = 1. The key path and the
// control path are blended with weight 2t(1 − t), which is 0 at both keys and 0.5 at mid-segment.
Matrix34 evalRotation(const Track* track, int32_t frame, uint32_t modes) {
    if (empty(track)) fail3ds("Can not get quaternion frame values (empty spline).");
    Place at = place(*track, frame, modes);
    if (at.held) return quatToMatrix(at.held->rotation);
    const TrackKey &q = *at.q, &s = *at.s;
    // Whole extra turns between the two keys, rounded towards zero.
    float spins = std::trunc((s.angleSum - q.angleSum) / TwoPi);
    Quaternion p1 = q.rotation;
    slerp(p1, s.rotation, spins, at.t);
    Quaternion p2 = q.controlOut;
    slerp(p2, s.controlIn, spins, at.t);
    slerp(p1, p2, 0, 2 * at.t * (1 - at.t));
    return quatToMatrix(p1);
}

// A missing track counts as position 0, identity rotation and scale 1. Column j of the rotation is
// multiplied by scale component j, so scale (2, 1, 1) doubles the first column. The position then
// fills the fourth column.
Matrix34 objectMatrixAt(int32_t frame, const Track* position, const Track* rotation,
                        const Track* scale, uint32_t modes) {
    Vector3 p = position ? evalVector(position, frame, modes) : Vector3{0, 0, 0};
    Matrix34 m = rotation ? evalRotation(rotation, frame, modes) : identityMatrix();
    Vector3 s = scale ? evalVector(scale, frame, modes) : Vector3{1, 1, 1};
    float factor[3] = {s.x, s.y, s.z};
    float move[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m.m[i][j] *= factor[j];
        m.m[i][3] = move[i];
    }
    return m;
}

Matrix34 cameraMatrixAt(int32_t frame, const Track* position, const Track* target,
                        const Track* roll, uint32_t modes) {
    // A camera needs all three tracks; any missing or empty one is fatal.
    if (empty(position)) fail3ds("Can not get camera frame (Position track empty).");
    if (empty(target)) fail3ds("Can not get camera frame (Target track empty).");
    if (empty(roll)) fail3ds("Can not get camera frame (Roll track empty).");
    return lookAt(evalVector(position, frame, modes), evalVector(target, frame, modes),
                  evalReal(roll, frame, modes));
}
