// Spiral's forged models as the scene reads them: the flight's track long enough and never
// turning back, the setting clear of the camera and the trough, rings that are gates round it.
#include "forge/models/writer3ds.h"
#include "forge/scenes/spiral.h"
#include "scene3d/scene3d.h"
#include "scene3d/track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace forge;

namespace {

void loadModel(const Model& model, Scene3D& scene, ChunkWriter& w) {
    std::string error;
    ASSERT_TRUE(writeModel(model, w, error)) << error;
    scene.loadMemory(w.bytes().data(), uint32_t(w.bytes().size()));
}

float distance(Vector3 a, Vector3 b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

// The scene reads the path up to 3928 + 330 (the trough ahead) with Repeat: the keys reach
// past it, so the flight never jumps back; every step of 10 frames goes forward along z.
TEST(SpiralModel, FlightIsLongAndGoesForward) {
    Scene3D scene;
    ChunkWriter w;
    loadModel(spiralModel(), scene, w);
    std::unique_ptr<Track> path(scene.readTrack("Box01", TrackType::Position));
    ASSERT_TRUE(path);
    EXPECT_GE(path->keys.back().frame, 3928 + 330);
    Vector3 previous = evalVector(path.get(), 0, TrackMode::Repeat);
    for (int f = 10; f <= 3928 + 330; f += 10) {
        const Vector3 p = evalVector(path.get(), f, TrackMode::Repeat);
        ASSERT_GT(p.z - previous.z, 2.0f) << f;
        previous = p;
    }
}

// The canyon floor stays under the trough (its bottom 2.5 under the path, 3.2 round it when
// it rolls) and the arches and boulders keep clear of the flight.
TEST(SpiralModel, SettingKeepsClearOfTheFlight) {
    Scene3D scene;
    ChunkWriter w;
    loadModel(spiralModel(), scene, w);
    std::unique_ptr<Track> path(scene.readTrack("Box01", TrackType::Position));
    for (const char* name : {"Terra", "Terra01"}) {
        std::unique_ptr<Vertex[]> v(scene.readVertices(name, VertexFlags::SceneSpace));
        const uint32_t count = scene.lastCount;
        ASSERT_GT(count, 0u) << name;
        std::unique_ptr<uint8_t[]> mapping(scene.readMapping(name, 28, 0));
        ASSERT_TRUE(mapping) << name;
        for (int f = 0; f <= 3928 + 90; f += 4) {
            const Vector3 p = evalVector(path.get(), f, TrackMode::Repeat);
            for (uint32_t i = 0; i < count; ++i)
                ASSERT_GT(distance(v[i], p), 5.0f) << name << " frame " << f << " vertex " << i;
        }
    }
    for (float z = 0; z < 1900; z += 7)
        ASSERT_GE(spiralPathAt(z / 0.45f).y - spiralGroundAt(spiralPathAt(z / 0.45f).x, z), 10.0f)
            << z;
}

// Each ring is at most 300 faces (the colours the scene walks) and at its smallest scale
// (0.04 for Torus01, 0.022 for Torus02) still opens wider than the trough (3.2 round the path).
TEST(SpiralModel, RingsAreGatesRoundTheTrough) {
    Scene3D scene;
    ChunkWriter w;
    loadModel(spiralRings(), scene, w);
    for (auto [name, scale] : {std::pair{"Torus01", 0.04f}, {"Torus02", 0.022f}}) {
        std::unique_ptr<Vertex[]> v(scene.readVertices(name, VertexFlags::SceneSpace));
        const uint32_t count = scene.lastCount;
        std::unique_ptr<Face[]> faces(scene.readFaces(name));
        EXPECT_LE(scene.lastCount, 300u) << name;
        float inner = 1e9f;
        for (uint32_t i = 0; i < count; ++i)
            inner = std::min(inner, std::hypot(v[i].x, v[i].z));
        EXPECT_GT(inner * scale, 3.2f) << name;
    }
}
