#pragma once
// The forge's 3D scene records, written as a 3DS file by writeModel (models/writer3ds.h).
//
// Everything is given in the show's space: y up, the camera's default view along +z. The
// writer exchanges y and z on the way into the file, as the show's reader exchanges them back,
// so positions, axes, pivots and key values here are what the show will compute with.
//
// A face is visible from the side where its corners a, b, c run counter-clockwise as the
// viewer sees them (x right, y up); the show culls the other side. visibleNormal gives the
// normal pointing towards that side.
//
// A mesh keeps its vertices in its own local space; the file holds them in scene space:
// scene = axesᵀ · (local + pivot) + origin, which is what the show's local-space reader undoes.
// A mesh without keys gets one key per track at the file's writing (position = origin,
// rotation none, scale 1): a static mesh, drawn where its vertices lie.
//
// Rotation keys are relative, as in the file: each turns by `angle` radians about `axis` after
// the previous key's rotation. A rotation track never has exactly two keys (the show keeps only
// the first of two); writeModel refuses one.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace forge {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3 a) {
    return std::sqrt(dot(a, a));
}
inline Vec3 normalised(Vec3 a) {
    const float l = length(a);
    return l > 0 ? a * (1.0f / l) : a;
}
inline Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}

struct Uv {
    float u = 0, v = 0; // v = 0 is the texture's bottom row, v = 1 its top
};

// Face flags of the file: edges a-b, b-c, c-a visible, and the wrap bits.
constexpr uint16_t kEdgesVisible = 0x07;
constexpr uint16_t kWrapU = 0x08;
constexpr uint16_t kWrapV = 0x10;

struct ModelFace {
    uint16_t a = 0, b = 0, c = 0;
    uint16_t flags = kEdgesVisible;
    int material = 0; // index into Model::materials
};

// Kochanek–Bartels parameters of a key; 0 is the plain Catmull–Rom curve.
struct Spline {
    float tension = 0, continuity = 0, bias = 0, easeTo = 0, easeFrom = 0;
};

struct VectorKey {
    int frame = 0;
    Vec3 value;
    Spline spline;
};
struct RotationKey {
    int frame = 0;
    float angle = 0; // radians, relative to the previous key
    Vec3 axis{0, 1, 0};
    Spline spline;
};
struct RealKey {
    int frame = 0;
    float value = 0;
    Spline spline;
};

struct ModelMaterial {
    std::string name;    // at most 24 characters
    std::string mapFile; // 8.3 texture file name, at most 12 characters; empty: none
    bool transparent = false;
    bool twoSided = false;
    std::array<uint8_t, 3> diffuse = {180, 180, 180};
};

struct ModelMesh {
    std::string name;           // at most 24 characters
    std::vector<Vec3> vertices; // local space
    std::vector<Uv> mapping;    // one per vertex, or none
    std::vector<ModelFace> faces;
    std::array<Vec3, 3> axes = {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}; // orthonormal rows
    Vec3 origin;
    Vec3 pivot;
    std::vector<VectorKey> position; // the local origin's place in the scene
    std::vector<RotationKey> rotation;
    std::vector<VectorKey> scale;
};

struct ModelCamera {
    std::string name;
    Vec3 position, target; // where the camera object sits in the mesh section
    float lens = 50.0f;    // millimetres, for other readers
    std::vector<VectorKey> positionKeys, targetKeys;
    std::vector<RealKey> rollKeys; // degrees
};

struct ModelLight {
    std::string name;
    Vec3 position;
    std::array<float, 3> colour = {1, 1, 1};
    std::vector<VectorKey> positionKeys;
};

struct Model {
    std::vector<ModelMaterial> materials;
    std::vector<ModelMesh> meshes;
    std::vector<ModelCamera> cameras;
    std::vector<ModelLight> lights;
    int endFrame = 100; // the "Frames" chunk: 0 .. endFrame
};

// The side a face is visible from: the normal of a, b, c pointing towards its viewers.
inline Vec3 visibleNormal(Vec3 a, Vec3 b, Vec3 c) {
    return normalised(cross(c - a, b - a));
}

// Scene-space position of a local vertex of the mesh (as the file stores it).
Vec3 sceneVertex(const ModelMesh& mesh, Vec3 local);

} // namespace forge
