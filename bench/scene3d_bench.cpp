// 3D scene data: loading and preparing the largest model (the largest forged one beside the
// benchmark's build, else a synthetic one of forty 1600-vertex meshes), and evaluating a
// 100-key camera (position, target, roll) and a 100-key rotation track per frame.
#include "scene3d/chunk_ids.h"
#include "scene3d/mesh.h"
#include "scene3d/scene3d.h"
#include "scene3d/track.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Writes the low 16 bits of v low byte first, so 0x1234 becomes the bytes 0x34, 0x12; any higher
// bits are dropped.
void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Two halves, low half first, give the whole 32-bit value in little-endian order.
void put32(Bytes& b, uint32_t v) {
    put16(b, v);
    put16(b, v >> 16);
}
// Copies the float's bit pattern rather than converting its value, then writes those bits
// little-endian.
void putFloat(Bytes& b, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put32(b, bits);
}
// Writes size()+1 bytes, so the terminating NUL is included and readers can find the end of the
// name.
void putText(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.c_str(), s.c_str() + s.size() + 1);
}
// The 6-byte header is a 2-byte id and a 4-byte length that counts the header as well as the
// payload: a 10-byte payload is recorded as 16.
Bytes chunk(uint16_t id, const Bytes& payload) {
    Bytes b;
    put16(b, id);
    put32(b, uint32_t(payload.size() + 6));
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}
void append(Bytes& b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
}

// The payload is 10 zero bytes, a key count of 3, then for each key a 32-bit frame (0, 50, 100), a
// zero 16-bit word and `values` floats. The first float is 0.5 and the rest are k+v, so with four
// values key 1 holds 0.5, 2, 3, 4.
Bytes keys(uint16_t id, int values) {
    Bytes p(10, 0);
    put32(p, 3);
    for (int k = 0; k < 3; ++k) {
        put32(p, uint32_t(50 * k));
        put16(p, 0);
        for (int v = 0; v < values; ++v)
            putFloat(p, v == 0 ? 0.5f : float(k + v));
    }
    return chunk(id, p);
}

// Forty meshes of a 40x40 vertex grid with mapping and a material, each with three keys of
// position, rotation and scale.
Bytes syntheticModel() {
    Bytes objects, nodes;
    Bytes mat;
    append(mat, chunk(chunk3ds::MaterialName, [] {
               Bytes b;
               putText(b, "Stone");
               return b;
           }()));
    append(objects, chunk(chunk3ds::Material, mat));
    // A 40x40 grid gives 1600 vertices, which fits the 16-bit counts written below.
    const int n = 40;
    for (int m = 0; m < 40; ++m) {
        std::string name = "Mesh" + std::to_string(m);
        Bytes vertices, faces, mapping, matrix;
        put16(vertices, n * n);
        // Mapping has one entry per vertex, two floats each; u and v run from 0 to 39/40.
        put16(mapping, n * n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                putFloat(vertices, float(x));
                putFloat(vertices, float(y));
                putFloat(vertices, std::sin(float(x + y + m)));
                putFloat(mapping, float(x) / n);
                putFloat(mapping, float(y) / n);
            }
        // Each of the 39x39 cells gives two triangles, so 3042 faces.
        put16(faces, 2 * (n - 1) * (n - 1));
        for (int y = 0; y + 1 < n; ++y)
            for (int x = 0; x + 1 < n; ++x) {
                // v is the cell's top-left corner. For x=0, y=1, v=40 gives the triangles 40,41,80
                // and 41,81,80.
                uint32_t v = uint32_t(y * n + x);
                for (uint32_t i : {v, v + 1, v + n, 0u, v + 1, v + n + 1, v + n, 0u})
                    put16(faces, i); // two faces: three corners and a flags word each
            }
        // Name, then a count of 1 and face index 0, so only the first face is listed under the
        // material.
        Bytes faceMaterial;
        putText(faceMaterial, "Stone");
        put16(faceMaterial, 1);
        put16(faceMaterial, 0);
        append(faces, chunk(chunk3ds::FaceMaterial, faceMaterial));
        // Twelve floats: an identity in the first nine, zeros in the last three.
        for (float f : {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0})
            putFloat(matrix, f);
        Bytes mesh = chunk(chunk3ds::VertexList, vertices);
        append(mesh, chunk(chunk3ds::FaceList, faces));
        append(mesh, chunk(chunk3ds::MappingsList, mapping));
        append(mesh, chunk(chunk3ds::Matrix, matrix));
        Bytes block;
        putText(block, name);
        append(block, chunk(chunk3ds::TriMesh, mesh));
        append(objects, chunk(chunk3ds::ObjectBlock, block));

        Bytes node;
        Bytes nodeName;
        putText(nodeName, name);
        put32(nodeName, 0xFFFF0000);
        put16(nodeName, 0);
        append(node, chunk(chunk3ds::TrackObjName, nodeName));
        // Rotation keys carry four floats each; position and scale keys carry three.
        append(node, keys(chunk3ds::PositionKeys, 3));
        append(node, keys(chunk3ds::RotationKeys, 4));
        append(node, keys(chunk3ds::ScaleKeys, 3));
        append(nodes, chunk(chunk3ds::TrackInfo, node));
    }
    // Main holds the objects chunk (the material, then the forty object blocks) followed by the
    // keyframer chunk with one node per mesh.
    Bytes main = chunk(chunk3ds::ObjectMesh, objects);
    append(main, chunk(chunk3ds::KeyframerData, nodes));
    return chunk(chunk3ds::Main, main);
}

// The largest .3ds of the forged data beside this build, else the synthetic model on disk.
std::string largestModel() {
    // The static initialiser runs once per process, so the search and any writing happen only once
    // and later calls return the same path.
    static const std::string path = [] {
        fs::path assets = fs::read_symlink("/proc/self/exe").parent_path() / "../data/assets";
        std::string best;
        uintmax_t bestSize = 0;
        std::error_code error;
        // With the error_code form, a missing assets directory yields no entries instead of
        // throwing, and the synthetic model is used.
        for (const auto& entry : fs::directory_iterator(assets, error)) {
            std::string ext = entry.path().extension().string();
            // The test is strict, so among equal sizes the first file the iteration reaches is
            // kept.
            if ((ext == ".3ds" || ext == ".3DS") && entry.file_size() > bestSize) {
                best = entry.path().string();
                bestSize = entry.file_size();
            }
        }
        if (!best.empty()) return best;
        std::string p = (fs::temp_directory_path() / "velmora_bench_model.3ds").string();
        Bytes bytes = syntheticModel();
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p;
    }();
    return path;
}

void BM_LoadAndPrepareLargestModel(benchmark::State& state) {
    const std::string path = largestModel();
    // Indexed by object number and reused across iterations; each mesh is released at the end of
    // every iteration.
    std::vector<MeshObject> meshes(MaxObjects);
    for (auto _ : state) {
        Scene3D scene;
        scene.loadFile(path.c_str(), 0, 0);
        for (int32_t i = 0; i < scene.objectCount; ++i) {
            const ObjectEntry& e = scene.objects[size_t(i)];
            // Objects that are not meshes, or that lack a vertex or face list, are skipped.
            if (e.kind != ObjectKind::Mesh || !e.vertexListAt || !e.faceListAt) continue;
            MeshObject& mesh = meshes[size_t(i)];
            // Full preparation needs all three tracks and the mapping. Otherwise only the
            // vertices, faces and box are read.
            if (e.positionTrackAt && e.rotationTrackAt && e.scaleTrackAt && e.mappingListAt) {
                prepareMesh(scene, i, mesh);
            } else {
                mesh.vertices = scene.readVertices(i, VertexFlags::SceneSpace);
                // lastCount reports the most recent read, so it is taken straight after each read,
                // before the next one.
                mesh.vertexCount = scene.lastCount;
                mesh.faces = scene.readFaces(i);
                mesh.faceCount = scene.lastCount;
                boundingBox(mesh.vertexCount, mesh.vertices, mesh.boxMin, mesh.boxMax);
            }
        }
        // Unloading inside the loop makes every iteration pay for a complete load from the file.
        scene.unload();
        for (MeshObject& mesh : meshes)
            mesh.release();
    }
    state.SetLabel(fs::path(path).filename().string() + ", " + std::to_string(fs::file_size(path)) +
                   " bytes");
}
BENCHMARK(BM_LoadAndPrepareLargestModel)->Unit(benchmark::kMillisecond);

// 100 keys every 10 frames along a wavy path, with tension, continuity and bias varying.
Track vectorTrack(float phase, bool withParameters) {
    Track track;
    for (int k = 0; k < 100; ++k) {
        TrackKey key;
        // Keys fall on frames 0 to 990.
        key.frame = uint16_t(10 * k);
        key.value = {100 * std::sin(0.3f * float(k) + phase), 10 * std::cos(0.2f * float(k)),
                     float(5 * k)};
        key.roll = key.value.x / 10;
        // Without parameters, each key keeps TrackKey's defaults for tension, continuity and bias.
        if (withParameters) {
            key.tension = 0.1f * float(k % 3);
            key.continuity = -0.2f * float(k % 2);
            key.bias = 0.25f;
        }
        appendKey(track, key);
    }
    // The spline is set up only after every key has been appended.
    setUpVectorSpline(track);
    return track;
}

void BM_EvaluateCamera100Keys(benchmark::State& state) {
    Track position = vectorTrack(0, true), target = vectorTrack(1, false);
    Track roll = vectorTrack(2, true);
    int32_t frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            cameraMatrixAt(frame, &position, &target, &roll, TrackMode::Repeat));
        // The step of 7 has no common factor with 1200, so over time every frame up to 1199 is
        // visited, including frames past the last key at 990 that Repeat mode handles.
        frame = (frame + 7) % 1200;
    }
}
BENCHMARK(BM_EvaluateCamera100Keys)->Unit(benchmark::kNanosecond);

void BM_EvaluateRotation100Keys(benchmark::State& state) {
    Track track;
    Quaternion accumulated = {1, 0, 0, 0};
    float sum = 0;
    for (int k = 0; k < 100; ++k) {
        TrackKey key;
        key.frame = uint16_t(10 * k);
        // Angles run from 0.40 to 0.70.
        float angle = 0.4f + 0.05f * float(k % 7);
        // The axis has unit length: 0.36 + 0.64·(cos² + sin²) = 1.
        Vector3 axis = {0.6f, 0.8f * std::cos(float(k)), 0.8f * std::sin(float(k))};
        sum += angle;
        // angleSum is the running total of the angles up to and including this key.
        key.angleSum = sum;
        key.axis = axis;
        float s = std::sin(angle / 2);
        // The key's own turn as a quaternion: cos(a/2) followed by sin(a/2) times the axis.
        Quaternion relative = {std::cos(angle / 2), s * axis.x, s * axis.y, s * axis.z};
        quatMultiply(relative, accumulated);
        // The product is read back from relative, and it becomes the rotation stored in this key
        // and composed with the next one.
        accumulated = relative;
        key.rotation = accumulated;
        appendKey(track, key);
    }
    setUpRotationSpline(track);
    int32_t frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(evalRotation(&track, frame, TrackMode::Repeat));
        frame = (frame + 7) % 1200;
    }
}
BENCHMARK(BM_EvaluateRotation100Keys)->Unit(benchmark::kNanosecond);
} // namespace
