#include "scene3d/track.h"

#include "assets/fatal_line.h"
#include "scene3d/model_bytes.h"
#include "scene3d/scene3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

using namespace chunk3ds;

namespace {
constexpr float Pi = std::numbers::pi_v<float>;

// A file with one mesh "Obj" whose keyframer node holds the given track chunks.
struct TrackFile {
    Scene3D scene;
    TrackFile(std::initializer_list<Bytes3ds> trackChunks, uint32_t endFrame = 100) {
        Bytes3ds node = chunk(TrackInfo, {nodeName("Obj"), join(trackChunks)});
        Bytes3ds bytes = chunk(Main, {chunk(ObjectMesh, {objectBlock("Obj", {chunk(TriMesh)})}),
                                      chunk(KeyframerData, {frames(0, endFrame), node})});
        scene.loadMemory(bytes.data(), uint32_t(bytes.size()));
    }
    std::unique_ptr<Track> read(TrackType type) {
        return std::unique_ptr<Track>(scene.readTrack("Obj", type));
    }
};

// Keys 0 and 100 along the file's x from 0 to 100: a straight line, value = frame.
Bytes3ds straightLine(uint16_t flags0 = 0, std::vector<float> p0 = {}, uint16_t flags1 = 0,
                      std::vector<float> p1 = {}, uint32_t first = 0, uint32_t last = 100) {
    return trackKeys(PositionKeys, {{first, flags0, p0, {float(first), 0, 0}},
                                    {last, flags1, p1, {float(last), 0, 0}}});
}

Quaternion about(Vector3 axis, float angle) {
    float s = std::sin(angle / 2);
    return {std::cos(angle / 2), s * axis.x, s * axis.y, s * axis.z};
}

void expectMatrix(const Matrix34& got, const Matrix34& want) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(got.m[i][j], want.m[i][j], 1e-5f) << i << j;
}
} // namespace

TEST(Tracks, ModesAtTheEndOfATrack) {
    TrackFile file({straightLine()}, 120);
    std::unique_ptr<Track> track = file.read(TrackType::Position);
    ASSERT_EQ(track->keyCount(), 2);
    EXPECT_EQ(track->frames, 120);
    struct Case {
        int32_t frame;
        uint32_t modes;
        float x;
    };
    const Case cases[] = {
        {50, 0, 50},
        {150, TrackMode::Repeat, 50}, // modulo the last key's frame
        {100, TrackMode::Repeat, 0},
        {150, TrackMode::Hold, 100}, // the last key's value
        {150, 0, 150},               // no mode: the segment's cubic goes on
        {130, TrackMode::Wrap, 10},  // modulo the file's end frame 120
        {110, TrackMode::Wrap, 100}, // beyond the last key: held
        {65536 + 50, 0, 50},         // frames are taken as 16 bits
    };
    for (const Case& c : cases)
        EXPECT_NEAR(evalVector(track.get(), c.frame, c.modes).x, c.x, 1e-3f)
            << c.frame << " " << c.modes;
}

TEST(Tracks, EaseIsScaledAndCurvesTheSegmentEnds) {
    // Ease from 0.6 (bit 4) on the first key, ease to 0.6 (bit 3) on the second: both are
    // scaled to 0.5, so the segment eases as 2t² and then 1 - 2(1 - t)².
    TrackFile file({straightLine(0x10, {0.6f}, 0x08, {0.6f})});
    std::unique_ptr<Track> track = file.read(TrackType::Position);
    EXPECT_FLOAT_EQ(track->keys[0].easeFrom, 0.6f);
    EXPECT_NEAR(evalVector(track.get(), 25, 0).x, 12.5f, 1e-3f);
    EXPECT_NEAR(evalVector(track.get(), 75, 0).x, 87.5f, 1e-3f);
    EXPECT_NEAR(evalVector(track.get(), 50, 0).x, 50, 1e-3f);
}

TEST(Tracks, EaseOnOneSideStaysFiniteAtAndBeyondTheKeys) {
    struct Case {
        uint16_t flags0, flags1;
        int32_t frame;
        float x;
    };
    const Case cases[] = {
        {0x10, 0, 110, 110},      // ease from only: the far key is reached exactly (t = 1)
        {0, 0x08, 0, -10.0f / 3}, // ease to only: before the first key the line continues,
                                  // at the segment's speed k·2 = 4/3
    };
    for (const Case& c : cases) {
        std::vector<float> p0, p1;
        if (c.flags0) p0 = {0.5f};
        if (c.flags1) p1 = {0.5f};
        TrackFile file({straightLine(c.flags0, p0, c.flags1, p1, 10, 110)});
        std::unique_ptr<Track> track = file.read(TrackType::Position);
        float x = evalVector(track.get(), c.frame, 0).x;
        EXPECT_TRUE(std::isfinite(x)) << c.frame;
        EXPECT_NEAR(x, c.x, 1e-3f) << c.frame;
    }
}

TEST(Tracks, KeyParametersInBitOrderAndSkippedNumbers) {
    // Tension 1 (no tangents), continuity and a number announced by bit 5 that is skipped.
    TrackFile file(
        {trackKeys(PositionKeys, {{0, 0x23, {1, 0.5f, 99}, {1, 2, 3}}, {10, 0, {}, {4, 5, 6}}})});
    std::unique_ptr<Track> track = file.read(TrackType::Position);
    const TrackKey& k = track->keys[0];
    EXPECT_EQ(k.tension, 1);
    EXPECT_EQ(k.continuity, 0.5f);
    EXPECT_EQ(k.bias, 0);
    EXPECT_EQ(k.value.x, 1);
    EXPECT_EQ(k.value.y, 3);
    EXPECT_EQ(k.value.z, 2);
    EXPECT_EQ(k.outTangent.x, 0); // (1 - tension) of the step
    EXPECT_EQ(track->keys[1].inTangent.z, 3);
}

TEST(Tracks, SplineThroughThreeKeysMeetsEveryKey) {
    Track track;
    const float xs[3] = {0, 40, 10};
    const uint16_t fs[3] = {0, 30, 100};
    for (int i = 0; i < 3; ++i) {
        TrackKey k;
        k.frame = fs[i];
        k.value = {xs[i], 2 * xs[i], 0};
        appendKey(track, k);
    }
    setUpVectorSpline(track);
    for (int i = 0; i < 3; ++i) {
        Vector3 v = evalVector(&track, fs[i], 0);
        EXPECT_NEAR(v.x, xs[i], 1e-4f) << i;
        EXPECT_NEAR(v.y, 2 * xs[i], 1e-4f) << i;
    }
    // The first key's tangent: Δ/2 + 1.5(P1 - P0 - Δ/2) + (0.25 - 30/200)Δ with Δ = 10.
    EXPECT_FLOAT_EQ(track.keys[0].outTangent.x, 5 + 1.5f * (40 - 5) + 0.1f * 10);
    emptyTrack(track);
    EXPECT_EQ(track.keyCount(), 0);
}

TEST(Tracks, RollIsARealTrack) {
    TrackFile file({trackKeys(RollTrack, {{0, 0, {}, {0}}, {100, 0, {}, {30}}})});
    std::unique_ptr<Track> track = file.read(TrackType::Roll);
    EXPECT_EQ(track->keys[1].roll, 30);
    EXPECT_EQ(track->keys[1].value.x, 30);
    EXPECT_NEAR(evalReal(track.get(), 50, 0), 15, 1e-4f);
    EXPECT_EQ(evalReal(track.get(), 500, TrackMode::Hold), 30);
}

TEST(Tracks, RotationKeysAccumulate) {
    // Quarter turns about the file's z, which is the show's y; a key of angle 0 between.
    TrackFile file({trackKeys(RotationKeys, {{0, 0, {}, {Pi / 2, 0, 0, 1}},
                                             {10, 0, {}, {0, 0, 0, 1}},
                                             {20, 0, {}, {Pi / 2, 0, 0, 1}}})});
    std::unique_ptr<Track> track = file.read(TrackType::Rotation);
    ASSERT_EQ(track->keyCount(), 3);
    EXPECT_EQ(file.scene.lastCount, 3u);
    const TrackKey* k = track->keys.data();
    EXPECT_EQ(k[1].rotation.w, k[0].rotation.w);
    EXPECT_EQ(k[1].rotation.y, k[0].rotation.y);
    EXPECT_FLOAT_EQ(k[2].angleSum, Pi);
    EXPECT_EQ(k[2].axis.y, 1);
    // At the keys the spline gives the keys' rotations: (1, 0, 0) turns to -z, then to -x.
    Vector3 p = transformPoint(evalRotation(track.get(), 0, 0), {1, 0, 0});
    EXPECT_NEAR(p.z, -1, 1e-5f);
    p = transformPoint(evalRotation(track.get(), 20, 0), {1, 0, 0});
    EXPECT_NEAR(p.x, -1, 1e-5f);
}

TEST(Tracks, TwoRotationKeysAreReadAsOne) {
    TrackFile file(
        {trackKeys(RotationKeys, {{0, 0, {}, {Pi / 2, 0, 0, 1}}, {50, 0, {}, {Pi / 2, 0, 0, 1}}})});
    std::unique_ptr<Track> track = file.read(TrackType::Rotation);
    ASSERT_EQ(track->keyCount(), 1);
    EXPECT_EQ(file.scene.lastCount, 1u);
    for (int32_t f : {0, 50, 400}) {
        Vector3 p = transformPoint(evalRotation(track.get(), f, TrackMode::Repeat), {1, 0, 0});
        EXPECT_NEAR(p.z, -1, 1e-5f) << f;
    }
}

TEST(Tracks, SpinsCountWholeTurnsTowardsZero) {
    struct Case {
        float angle; // between the two keys
        float spins;
    };
    const Case cases[] = {{3 * Pi, 1}, {1.5f * Pi, 0}, {-3 * Pi, -1}};
    for (const Case& c : cases) {
        // Controls equal to the rotations: the result is the plain blend of the two keys.
        Track track;
        TrackKey a, b;
        a.rotation = a.controlOut = {1, 0, 0, 0};
        b.frame = 100;
        b.angleSum = c.angle;
        b.rotation = b.controlIn = about({0, 1, 0}, c.angle);
        appendKey(track, a);
        appendKey(track, b);
        Quaternion want = a.rotation;
        slerp(want, b.rotation, c.spins, 0.5f);
        expectMatrix(evalRotation(&track, 50, 0), quatToMatrix(want));
        Quaternion other = a.rotation;
        slerp(other, b.rotation, c.spins == 0 ? 1 : 0, 0.5f);
        Matrix34 m = evalRotation(&track, 50, 0), o = quatToMatrix(other);
        EXPECT_GT(std::fabs(m.m[0][0] - o.m[0][0]) + std::fabs(m.m[0][2] - o.m[0][2]), 0.1f)
            << c.angle;
    }
}

TEST(Tracks, ObjectMatrixScalesTurnsThenMoves) {
    Track position, rotation, scale;
    TrackKey k;
    k.value = {1, 2, 3};
    appendKey(position, k);
    k.value = {2, 1, 1};
    appendKey(scale, k);
    k.rotation = about({0, 1, 0}, Pi / 2);
    appendKey(rotation, k);
    Vector3 p = transformPoint(objectMatrixAt(0, &position, &rotation, &scale, 0), {1, 0, 0});
    EXPECT_NEAR(p.x, 1, 1e-5f);
    EXPECT_NEAR(p.y, 2, 1e-5f);
    EXPECT_NEAR(p.z, 1, 1e-5f); // (2, 0, 0) turned to (0, 0, -2), then moved
    expectMatrix(objectMatrixAt(0, nullptr, nullptr, nullptr, 0), identityMatrix());
}

TEST(Tracks, CameraMatrixFromEyeTargetAndRoll) {
    TrackFile file({trackKeys(PositionKeys, {{0, 0, {}, {0, 0, 0}}}),
                    trackKeys(RollTrack, {{0, 0, {}, {0}}})});
    std::unique_ptr<Track> eye = file.read(TrackType::Position);
    std::unique_ptr<Track> roll = file.read(TrackType::Roll);
    Track target;
    TrackKey k;
    k.value = {0, 0, 5};
    appendKey(target, k);
    expectMatrix(cameraMatrixAt(7, eye.get(), &target, roll.get(), TrackMode::Repeat),
                 identityMatrix());
}

TEST(TracksDeathTest, EmptyAndMissingTracksAreFatal) {
    auto line = [](const char* detail) { return errorLine(" 34: 3DS Error.", detail); };
    Track empty, one;
    appendKey(one, TrackKey{});
    EXPECT_FATAL_OUTPUT(evalReal(&empty, 0, 0),
                        line("Can not get real frame values (empty spline)."));
    EXPECT_FATAL_OUTPUT(evalVector(nullptr, 0, 0),
                        line("Can not get vertex frame values (empty spline)."));
    EXPECT_FATAL_OUTPUT(evalRotation(&empty, 0, 0),
                        line("Can not get quaternion frame values (empty spline)."));
    EXPECT_FATAL_OUTPUT(setUpVectorSpline(empty), line("Can not initialize an empty spline."));
    EXPECT_FATAL_OUTPUT(cameraMatrixAt(0, &one, &one, nullptr, 0),
                        line("Can not get camera frame (Roll track empty)."));
    EXPECT_FATAL_OUTPUT(cameraMatrixAt(0, &one, &empty, &one, 0),
                        line("Can not get camera frame (Target track empty)."));
    // A camera whose file has no roll track.
    TrackFile file({trackKeys(PositionKeys, {{0, 0, {}, {0, 0, 0}}})});
    EXPECT_FATAL_OUTPUT(file.read(TrackType::Roll),
                        line("Could not read roll track (Object \"Obj\")."));
    // No keys at all: no track.
    TrackFile keyless({trackKeys(ScaleKeys, {})});
    EXPECT_EQ(keyless.read(TrackType::Scale), nullptr);
}

namespace {
// An independent evaluation of the splines in double precision, written from the rules of the
// tangents, the quaternion controls and the segment blend, to check the tracks against.
struct Q4 {
    double w, x, y, z;
};
Q4 operator*(const Q4& a, const Q4& b) { // Hamilton product
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
            a.w * b.x + b.w * a.x + a.y * b.z - a.z * b.y,
            a.w * b.y + b.w * a.y + a.z * b.x - a.x * b.z,
            a.w * b.z + b.w * a.z + a.x * b.y - a.y * b.x};
}
Q4 operator+(const Q4& a, const Q4& b) { return {a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z}; }
Q4 operator*(double k, const Q4& a) { return {k * a.w, k * a.x, k * a.y, k * a.z}; }
double dot(const Q4& a, const Q4& b) { return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z; }
double norm(const Q4& a) { return std::sqrt(dot(a, a)); }

Q4 qexp(const Q4& q) {
    double th = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (th == 0) return {1, 0, 0, 0};
    double k = std::sin(th) / th;
    return {std::cos(th), k * q.x, k * q.y, k * q.z};
}
// ln of a⁻¹·b with the angle taken from the cosine of a and b.
Q4 lnRel(const Q4& a, const Q4& b) {
    double n2 = dot(a, a);
    Q4 r = Q4{a.w / n2, -a.x / n2, -a.y / n2, -a.z / n2} * b;
    double s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    double c = dot(a, b) / (norm(a) * norm(b));
    double phi = c == 0 ? std::numbers::pi / 2 : std::atan(s / c);
    if (s != 0) phi /= s;
    return {0, r.x * phi, r.y * phi, r.z * phi};
}
Q4 slerpRef(const Q4& a, const Q4& b, double spins, double t) {
    double c = dot(a, b), ka, kb;
    if (1 - std::fabs(c) < 1e-6) {
        ka = 1 - t, kb = t;
    } else {
        double th = std::acos(c), ph = t * (th + spins * std::numbers::pi);
        ka = std::sin(th - ph) / std::sin(th), kb = std::sin(ph) / std::sin(th);
    }
    return ka * a + kb * b;
}

struct RefKey {
    double frame, value[3] = {0, 0, 0}, T = 0, C = 0, B = 0;
    double in[3] = {0, 0, 0}, out[3] = {0, 0, 0};
    double angle = 0, axis[3] = {0, 0, 0}, sum = 0; // rotation keys: axis in the show's order
    Q4 rot{1, 0, 0, 0}, cIn{}, cOut{};
};

// The weights of a key: h = (1 - T)/2 and the adjustments for unequal segments.
void refWeights(const RefKey* p, const RefKey& k, const RefKey* s, double& A, double& Bc,
                double& Cc, double& D) {
    double inAdj = 1, outAdj = 1;
    if (p && s) {
        double K = 2 / (s->frame - p->frame), a1 = K * (k.frame - p->frame),
               a2 = K * (s->frame - k.frame), c = std::fabs(k.C);
        inAdj = a1 + c - c * a1, outAdj = a2 + c - c * a2;
    }
    double h = (1 - k.T) / 2;
    A = h * (1 - k.C) * (1 + k.B) * inAdj, Bc = h * (1 + k.C) * (1 - k.B) * inAdj;
    Cc = h * (1 + k.C) * (1 + k.B) * outAdj, D = h * (1 - k.C) * (1 - k.B) * outAdj;
}

void refVectorSetUp(std::vector<RefKey>& k) {
    size_t n = k.size();
    for (size_t i = 1; i + 1 < n; ++i) {
        double A, Bc, Cc, D;
        refWeights(&k[i - 1], k[i], &k[i + 1], A, Bc, Cc, D);
        for (int j = 0; j < 3; ++j) {
            double g1 = k[i].value[j] - k[i - 1].value[j], g2 = k[i + 1].value[j] - k[i].value[j];
            k[i].in[j] = A * g1 + Bc * g2;
            k[i].out[j] = Cc * g1 + D * g2;
        }
    }
    const RefKey &a = k[n - 3], &m = k[n - 2], &z = k[n - 1];
    for (int j = 0; j < 3; ++j) {
        double d = k[2].value[j] - k[0].value[j];
        k[0].out[j] = d / 2 + 1.5 * (k[1].value[j] - k[0].value[j] - d / 2) +
                      (0.25 - (k[1].frame - k[0].frame) / (2 * (k[2].frame - k[0].frame))) * d;
        d = z.value[j] - a.value[j];
        k[n - 1].in[j] = d / 2 + 1.5 * (z.value[j] - m.value[j] - d / 2) +
                         (0.25 - (z.frame - m.frame) / (2 * (z.frame - a.frame))) * d;
    }
}

size_t refSegment(const std::vector<RefKey>& k, double f) {
    size_t q = 0;
    while (q + 2 < k.size() && k[q + 1].frame < f)
        ++q;
    return q;
}

double refVector(const std::vector<RefKey>& k, double f, int j) {
    size_t q = refSegment(k, f);
    const RefKey &a = k[q], &b = k[q + 1];
    double t = (f - a.frame) / (b.frame - a.frame), t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * a.value[j] + (3 * t2 - 2 * t3) * b.value[j] +
           (t3 - 2 * t2 + t) * a.out[j] + (t3 - t2) * b.in[j];
}

Q4 pureQuarter(const double* axis) {
    const double h = std::numbers::pi / 2;
    return {0, axis[0] * h, axis[1] * h, axis[2] * h};
}
// A neighbour's rotation, normalised with x, y, z negated when it lies on the other side.
Q4 neighbourSide(const Q4& r, const Q4& key) {
    if (dot(r, key) >= 0) return r;
    double n = norm(r);
    return {r.w / n, -r.x / n, -r.y / n, -r.z / n};
}

void refControls(RefKey& c, const RefKey* p, const RefKey* s) {
    const double apart = 6.283184307179586;
    Q4 g1{}, g2{};
    if (p) g1 = std::fabs(c.sum - p->sum) > apart ? pureQuarter(c.axis)
                                                   : lnRel(neighbourSide(p->rot, c.rot), c.rot);
    if (s) g2 = std::fabs(s->sum - c.sum) > apart ? pureQuarter(s->axis)
                                                   : lnRel(c.rot, neighbourSide(s->rot, c.rot));
    if (!p) g1 = g2;
    if (!s) g2 = g1;
    double A, Bc, Cc, D;
    refWeights(p, c, s, A, Bc, Cc, D);
    c.cIn = c.rot * qexp(0.5 * (Cc * g1 + (D - 1) * g2));
    c.cOut = c.rot * qexp(0.5 * ((1 - A) * g1 + (-Bc) * g2));
}

void refRotationSetUp(std::vector<RefKey>& k) {
    Q4 acc{1, 0, 0, 0};
    double sum = 0;
    for (RefKey& key : k) {
        sum += key.angle;
        key.sum = sum;
        double s = std::sin(key.angle / 2);
        acc = Q4{std::cos(key.angle / 2), s * key.axis[0], s * key.axis[1], s * key.axis[2]} * acc;
        key.rot = acc;
    }
    size_t n = k.size();
    for (size_t i = 1; i + 1 < n; ++i)
        refControls(k[i], &k[i - 1], &k[i + 1]);
    refControls(k[0], nullptr, &k[1]);
    refControls(k[n - 1], &k[0], nullptr); // the last key pairs with the first
}

Q4 refRotation(const std::vector<RefKey>& k, double f) {
    size_t q = refSegment(k, f);
    const RefKey &a = k[q], &b = k[q + 1];
    double t = (f - a.frame) / (b.frame - a.frame);
    double spins = std::trunc((b.sum - a.sum) / (2 * std::numbers::pi));
    Q4 p1 = slerpRef(a.rot, b.rot, spins, t), p2 = slerpRef(a.cOut, b.cIn, spins, t);
    return slerpRef(p1, p2, 0, 2 * t * (1 - t));
}

void expectRotation(const Matrix34& got, const Q4& q, double tolerance, int frame) {
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    const double want[3][3] = {{1 - 2 * (y * y + z * z), 2 * x * y - 2 * w * z, 2 * x * z + 2 * w * y},
                               {2 * x * y + 2 * w * z, 1 - 2 * (x * x + z * z), 2 * y * z - 2 * w * x},
                               {2 * x * z - 2 * w * y, 2 * y * z + 2 * w * x, 1 - 2 * (x * x + y * y)}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(got.m[i][j], want[i][j], tolerance) << "frame " << frame << " " << i << j;
}
} // namespace

// Five keys at uneven frames, each with its own tension, continuity and bias: every segment,
// the two end keys' tangents included, follows the rules at frames between the keys.
TEST(Tracks, PositionSplineWithUnevenKeysAndTcbMidSegment) {
    std::vector<RefKey> ref = {{0, {0, 5, -3}, 0.1, 0.2, -0.3},
                               {10, {40, -10, 2}, 0.3, -0.4, 0.5},
                               {35, {15, 20, 30}, -0.2, 0.6, 0.25},
                               {45, {60, 0, -12}, 0.5, -0.1, -0.6},
                               {80, {-20, 35, 7}, 0.25, 0.3, 0.2}};
    Track track;
    for (const RefKey& r : ref) {
        TrackKey k;
        k.frame = uint16_t(r.frame);
        k.value = {float(r.value[0]), float(r.value[1]), float(r.value[2])};
        k.tension = float(r.T), k.continuity = float(r.C), k.bias = float(r.B);
        appendKey(track, k);
    }
    setUpVectorSpline(track);
    refVectorSetUp(ref);
    for (int f : {3, 7, 18, 27, 40, 44, 52, 69, 79}) {
        Vector3 v = evalVector(&track, f, 0);
        const float got[3] = {v.x, v.y, v.z};
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(got[j], refVector(ref, f, j), 1e-3) << "frame " << f << " axis " << j;
    }
}

// Five rotation keys about different axes at uneven frames with tension, continuity and bias;
// the third turns by 3.8 rad, so its rotation lies on the other side of the sphere from the
// second's (a negative dot product). Checked across that flip and in the last segment, whose
// end key takes its controls with the first key as its predecessor.
TEST(Tracks, RotationSplineWithTcbAcrossASignFlipAndInTheLastSegment) {
    struct FileKey {
        uint32_t frame;
        float T, C, B, angle, x, y, z; // axis in the file's order
    };
    const float s = 1 / std::sqrt(0.48f * 0.48f + 0.6f * 0.6f + 0.64f * 0.64f);
    const FileKey keys[] = {{0, 0.1f, 0.2f, -0.3f, 0.3f, 1, 0, 0},
                            {12, 0.2f, -0.3f, 0.4f, 1.1f, 0, 0, 1},
                            {20, -0.1f, 0.25f, -0.2f, 3.8f, 0.6f, 0.8f, 0},
                            {47, 0.3f, 0.1f, 0.5f, 0.9f, 0, 1, 0},
                            {60, 0.15f, -0.2f, 0.1f, -1.4f, 0.48f * s, 0.6f * s, 0.64f * s}};
    std::vector<KeyBytes> bytes;
    std::vector<RefKey> ref;
    for (const FileKey& k : keys) {
        bytes.push_back({k.frame, 0x07, {k.T, k.C, k.B}, {k.angle, k.x, k.y, k.z}});
        RefKey r{double(k.frame)};
        r.T = k.T, r.C = k.C, r.B = k.B, r.angle = k.angle;
        r.axis[0] = k.x, r.axis[1] = k.z, r.axis[2] = k.y; // y and z exchanged on reading
        ref.push_back(r);
    }
    TrackFile file({trackKeys(RotationKeys, bytes)});
    std::unique_ptr<Track> track = file.read(TrackType::Rotation);
    ASSERT_EQ(track->keyCount(), 5);
    refRotationSetUp(ref);
    ASSERT_LT(dot(ref[1].rot, ref[2].rot), 0); // the flip
    for (int f : {5, 13, 15, 16, 19, 30, 48, 51, 54, 59})
        expectRotation(evalRotation(track.get(), f, 0), refRotation(ref, f), 2e-4, f);
}
