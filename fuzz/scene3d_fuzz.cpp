// The 3DS walk on any bytes, then every reader on every object it found: vertices in scene and
// local space, faces, mapping, face materials, the mesh set-up, every track with its evaluation
// in every mode, the object and camera matrices, and the texture group queries. Each step ends
// normally or in its numbered error.
#include "fuzz_support.h"
#include "scene3d/mesh.h"
#include "scene3d/scene3d.h"
#include "scene3d/track.h"

#include <memory>

namespace {
const TrackType trackTypes[] = {TrackType::Position, TrackType::Target, TrackType::Rotation,
                                TrackType::Scale, TrackType::Roll};
const int32_t frames[] = {0, 1, 7, 50, 100, 1000, 65535, 70000};
const uint32_t modes[] = {0, TrackMode::Hold, TrackMode::Repeat, TrackMode::Wrap,
                          TrackMode::Repeat | TrackMode::Wrap};

// Keeps results alive so the evaluation is not optimised away.
volatile float sink;

void evaluate(TrackType type, const Track* track) {
    for (int32_t f : frames) {
        for (uint32_t m : modes) {
            if (type == TrackType::Rotation) {
                sink = evalRotation(track, f, m).m[0][0];
            } else if (type == TrackType::Roll) {
                sink = evalReal(track, f, m);
                sink = evalVector(track, f, m).x;
            } else {
                sink = evalVector(track, f, m).y;
            }
        }
    }
}

void readObject(Scene3D& scene, int32_t i) {
    std::unique_ptr<Track> tracks[5];
    for (int t = 0; t < 5; ++t) {
        endsOrFails([&] {
            tracks[t].reset(scene.readTrack(i, trackTypes[t]));
            if (tracks[t]) evaluate(trackTypes[t], tracks[t].get());
        });
    }
    endsOrFails([&] {
        sink =
            objectMatrixAt(33, tracks[0].get(), tracks[2].get(), tracks[3].get(), TrackMode::Repeat)
                .m[1][3];
    });
    endsOrFails([&] {
        sink =
            cameraMatrixAt(33, tracks[0].get(), tracks[1].get(), tracks[4].get(), TrackMode::Wrap)
                .m[2][3];
    });
    if (scene.objectKind(i) != ObjectKind::Mesh) return;

    for (uint32_t flags : {VertexFlags::SceneSpace, VertexFlags::ToLocalSpace})
        endsOrFails([&] {
            std::unique_ptr<Vertex[]> v(scene.readVertices(i, flags));
            Vector3 lo, hi;
            boundingBox(scene.lastCount, v.get(), lo, hi);
        });
    endsOrFails([&] { delete[] scene.readFaces(i); });
    endsOrFails([&] { delete[] scene.readMapping(i, 28, MaterialFromGroups); });
    endsOrFails([&] { delete[] scene.readMapping(i, 32, 5); });
    endsOrFails([&] { sink = scene.faceMaterial(i, 3); });
    endsOrFails([&] {
        MeshObject mesh;
        prepareMesh(scene, i, mesh);
    });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Scene3D scene;
    if (endsOrFails([&] { scene.loadMemory(data, uint32_t(size)); })) return 0;
    // The directory holds at most 512 entries; a few dozen show every reader at work.
    for (int32_t i = 0; i < scene.objectCount && i < 64; ++i)
        readObject(scene, i);
    for (int32_t g = 0; g < scene.textureGroupCount; ++g) {
        endsOrFails([&] {
            sink = scene.textureGroupName(g)[0];
            for (int32_t n = 0; n <= scene.textureGroupSize(g); ++n)
                sink = scene.textureGroupMaterial(g, n); // the last one is out of range
        });
    }
    return 0;
}
