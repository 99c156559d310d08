#pragma once
// MeshObject: one mesh as a scene keeps it (vertices, faces, per-face records, keyframe tracks,
// bounding box), and the set-up that fills one from a Scene3D entry.
//
//   prepareMesh(scene, i, mesh)  tracks, vertices (local space when animated), faces, 28-byte
//                                FaceMapping records and the bounding box of entry i
//   readMeshGeometry(scene, i, mesh, flags)  the same without the tracks
//   boundingBox(count, vertices, boxMin, boxMax)
//   allocFaceData(mesh, recordSize)  zero-filled per-face records the scene fills itself
//   mesh.release()               frees everything; safe twice and on an empty mesh
//
// A MeshObject owns every array and track its pointers name, and frees them when destroyed.
// Its arrays do not refer to the Scene3D, which may be unloaded once the meshes are prepared.
#include "scene3d/math3d.h"
#include "scene3d/scene3d.h"

#include <cstdint>

struct MeshObject {
    Vertex* vertices = nullptr; // vertexCount vertices
    Face* faces = nullptr;      // faceCount faces
    uint32_t vertexCount = 0;
    uint32_t faceCount = 0;
    Track* positionTrack = nullptr;
    Track* scaleTrack = nullptr;
    Track* rotationTrack = nullptr;
    // 1: vertices in the object's local space, the tracks give its transform each frame;
    // 0: vertices in scene space and the tracks empty.
    uint32_t animated = 0;
    Vector3 boxMin = {0, 0, 0}; // boxMin and boxMax are adjacent: six floats for testBox
    Vector3 boxMax = {0, 0, 0};
    uint8_t* faceData = nullptr; // faceCount records of faceDataSize bytes (FaceMapping: 28)
    uint32_t faceDataSize = 0;

    MeshObject() = default;
    MeshObject(const MeshObject&) = delete;
    MeshObject& operator=(const MeshObject&) = delete;
    MeshObject(MeshObject&& other) noexcept;
    MeshObject& operator=(MeshObject&& other) noexcept;
    ~MeshObject() { release(); }

    // Frees the arrays and the three tracks; counts and faceDataSize become 0.
    void release();
};

void boundingBox(uint32_t count, const Vertex* vertices, Vector3& boxMin, Vector3& boxMax);
void prepareMesh(Scene3D& scene, int32_t i, MeshObject& mesh);
// Vertices (with readVertices' flags), faces, 28-byte FaceMapping records and the bounding box
// of entry i; the tracks are left alone.
void readMeshGeometry(Scene3D& scene, int32_t i, MeshObject& mesh, uint32_t vertexFlags);
// Replaces faceData by faceCount zero-filled records of recordSize bytes.
void allocFaceData(MeshObject& mesh, uint32_t recordSize);
