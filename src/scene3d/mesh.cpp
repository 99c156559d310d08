#include "scene3d/mesh.h"

#include "scene3d/track.h"

#include <cstring>
#include <utility>

MeshObject::MeshObject(MeshObject&& other) noexcept {
    *this = std::move(other);
}

MeshObject& MeshObject::operator=(MeshObject&& other) noexcept {
    if (this == &other) return *this;
    release();
    std::memcpy(static_cast<void*>(this), &other, sizeof *this);
    other.vertices = nullptr;
    other.faces = nullptr;
    other.positionTrack = other.scaleTrack = other.rotationTrack = nullptr;
    other.faceData = nullptr;
    other.vertexCount = other.faceCount = other.faceDataSize = 0;
    return *this;
}

void MeshObject::release() {
    delete[] vertices;
    delete[] faces;
    delete[] faceData;
    delete positionTrack;
    delete scaleTrack;
    delete rotationTrack;
    vertices = nullptr;
    faces = nullptr;
    faceData = nullptr;
    positionTrack = scaleTrack = rotationTrack = nullptr;
    vertexCount = faceCount = faceDataSize = 0;
}

void boundingBox(uint32_t count, const Vertex* vertices, Vector3& boxMin, Vector3& boxMax) {
    uint16_t n = uint16_t(count);
    if (n == 0) {
        boxMin = boxMax = {0, 0, 0};
        return;
    }
    boxMin = boxMax = vertices[0];
    for (uint16_t k = 1; k < n; ++k) {
        const Vertex& v = vertices[k];
        if (v.x < boxMin.x) boxMin.x = v.x;
        if (v.y < boxMin.y) boxMin.y = v.y;
        if (v.z < boxMin.z) boxMin.z = v.z;
        if (v.x > boxMax.x) boxMax.x = v.x;
        if (v.y > boxMax.y) boxMax.y = v.y;
        if (v.z > boxMax.z) boxMax.z = v.z;
    }
}

void allocFaceData(MeshObject& mesh, uint32_t recordSize) {
    delete[] mesh.faceData;
    mesh.faceData = new uint8_t[size_t(mesh.faceCount) * recordSize]();
    mesh.faceDataSize = recordSize;
}
