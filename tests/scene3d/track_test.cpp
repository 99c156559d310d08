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
