/*
 * Turns the payload positions a Scene3D recorded for one entry into owned arrays of vertices,
 * faces and per-face mapping records, and manages the MeshObject that holds them. Each Scene3D
 * read checks that its list fits its chunk and that every index is in range, failing with error 34
 * otherwise. It returns a new[] array the caller owns and leaves that array's length in the
 * scene's lastCount, so the caller must take the count before the next read. prepareMesh reads the
 * keyframe tracks first, because whether the mesh is animated decides whether vertices are read in
 * local or scene space.
 */
#include "scene3d/mesh.h"

#include "scene3d/chunk_ids.h"
#include "scene3d/chunk_reader.h"
#include "scene3d/track.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {
// The u16 count at the start of a list and a reader behind it; the items must fit the chunk.
uint16_t listAt(const Scene3D& s, uint32_t at, uint32_t itemSize, const char* what,
                const char* object, ChunkReader& r) {
    // The count is checked first, then the items as count × itemSize in 64 bits so the product
    // cannot wrap; for example, 3 faces of 8 bytes need 24 bytes after the count. The reader comes
    // back positioned on the first item.
    r = payloadAt(s, at);
    if (!r.fits(2)) fail3ds("%s runs past its chunk (Object \"%s\").", what, object);
    uint16_t n = r.u16();
    if (!r.fits(uint64_t(n) * itemSize))
        fail3ds("%s of %u items runs past its chunk (Object \"%s\").", what, unsigned(n), object);
    return n;
}

// One 8-byte file face: three vertex indices and the flags word holding the wrap bits.
struct FileFace {
    uint16_t a, b, c, flags;
};

std::vector<FileFace> readFileFaces(const Scene3D& s, const ObjectEntry& e) {
    ChunkReader r;
    uint16_t n = listAt(s, e.faceListAt, 8, "Face list", e.name, r);
    std::vector<FileFace> faces(n);
    // No per-read checks here: listAt has already proved that all n records fit.
    for (FileFace& f : faces) {
        f.a = r.u16();
        f.b = r.u16();
        f.c = r.u16();
        f.flags = r.u16();
    }
    return faces;
}

// If the corners of a wrapping face span more than 0.8, the ones below 0.5 move up by whole
// turns, so the face does not stretch across the whole texture.
void unwrap(float (&t)[3]) {
    float lo = std::fmin(t[0], std::fmin(t[1], t[2]));
    float hi = std::fmax(t[0], std::fmax(t[1], t[2]));
    float d = hi - lo;
    // Example: corners 0.95, 0.05 and 0.9 span 0.9, so 0.05 moves up by ceil(0.9) = 1 to 1.05, and
    // the face covers 0.9 to 1.05 instead of nearly the whole texture.
    if (d > 0.8f)
        for (float& x : t)
            if (x < 0.5f) x += std::ceil(d);
}
} // namespace

// The members start at their defaults, so the move assignment's release() has nothing to free.
MeshObject::MeshObject(MeshObject&& other) noexcept {
    *this = std::move(other);
}

MeshObject& MeshObject::operator=(MeshObject&& other) noexcept {
    // Without this, a self-move would free the arrays and then take back the nulls it had just
    // written.
    if (this == &other) return *this;
    release();
    vertices = std::exchange(other.vertices, nullptr);
    faces = std::exchange(other.faces, nullptr);
    vertexCount = std::exchange(other.vertexCount, 0);
    faceCount = std::exchange(other.faceCount, 0);
    positionTrack = std::exchange(other.positionTrack, nullptr);
    scaleTrack = std::exchange(other.scaleTrack, nullptr);
    rotationTrack = std::exchange(other.rotationTrack, nullptr);
    // Plain values are copied; the source keeps them but no longer owns any array or track.
    animated = other.animated;
    boxMin = other.boxMin;
    boxMax = other.boxMax;
    faceData = std::exchange(other.faceData, nullptr);
    faceDataSize = std::exchange(other.faceDataSize, 0);
    return *this;
}

void MeshObject::release() {
    // delete on a null pointer does nothing, and with the resets below this is what lets release
    // run twice or on an empty mesh.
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
    // An empty vertex list gives a degenerate box at the origin rather than reading vertices[0].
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
    // The trailing () value-initialises the bytes to zero; the count is widened to size_t before
    // multiplying.
    mesh.faceData = new uint8_t[size_t(mesh.faceCount) * recordSize]();
    mesh.faceDataSize = recordSize;
}

Vertex* Scene3D::readVertices(int32_t i, uint32_t flags) {
    const ObjectEntry& e = entry(i);
    // A position of 0 means the walk never met a vertex list for this entry: a header precedes
    // every payload, so none can start at 0.
    if (e.vertexListAt == 0) fail3ds("Could not read vertexs (Object \"%s\").", e.name);
    ChunkReader r;
    // 12 bytes per vertex: three floats, stored with y and z exchanged.
    uint16_t n = listAt(*this, e.vertexListAt, 12, "Vertex list", e.name, r);
    auto vertices = std::make_unique<Vertex[]>(n);
    for (uint16_t k = 0; k < n; ++k)
        vertices[k] = r.exchanged();

    if (flags & VertexFlags::ToLocalSpace) {
        if (e.matrixAt == 0) fail3ds("Could not read local axes (Object \"%s\").", e.name);
        ChunkReader m = payloadAt(*this, e.matrixAt);
        // 48 bytes: the three axes and the origin, each three floats.
        if (!m.fits(48)) fail3ds("Local axes run past their chunk (Object \"%s\").", e.name);
        Vector3 x = m.exchanged(), y = m.exchanged(), z = m.exchanged(), origin = m.exchanged();
        // Rows X, Z, Y: the axes follow the exchange of y and z as the positions do.
        Matrix34 axes = {{{x.x, x.y, x.z, 0}, {z.x, z.y, z.z, 0}, {y.x, y.y, y.z, 0}}};
        // Subtracting the origin and applying axesInverse gives each vertex's coordinates along
        // the object's own axes.
        Matrix34 inverse = axesInverse(axes);
        for (uint16_t k = 0; k < n; ++k)
            vertices[k] = transformPoint(inverse, vertices[k] - origin);
        // The pivot is subtracted after the change of axes, so it is taken in local coordinates;
        // it is only present when the keyframer had a pivot chunk for this object node.
        if (e.pivotAt != 0) {
            ChunkReader p = payloadAt(*this, e.pivotAt);
            if (!p.fits(12)) fail3ds("Pivot point runs past its chunk (Object \"%s\").", e.name);
            Vector3 pivot = p.exchanged();
            for (uint16_t k = 0; k < n; ++k)
                vertices[k] = vertices[k] - pivot;
        }
    }
    // Ownership passes to the caller, who frees the array with delete[], as MeshObject::release
    // does.
    lastCount = n;
    return vertices.release();
}

Face* Scene3D::readFaces(int32_t i) {
    const ObjectEntry& e = entry(i);
    if (e.faceListAt == 0) fail3ds("Could not read faces (Object \"%s\").", e.name);
    std::vector<FileFace> file = readFileFaces(*this, e);
    uint32_t vertexCount = 0;
    // Without a vertex list the count stays 0, so any face fails the range check below.
    if (e.vertexListAt != 0) {
        ChunkReader r;
        vertexCount = listAt(*this, e.vertexListAt, 12, "Vertex list", e.name, r);
    }
    auto faces = std::make_unique<Face[]>(file.size());
    for (size_t f = 0; f < file.size(); ++f) {
        const FileFace& ff = file[f];
        uint16_t highest = std::max(ff.a, std::max(ff.b, ff.c));
        // Example: face (0, 4, 2) on an object with 4 vertices has highest index 4 ≥ 4, which is
        // fatal.
        if (highest >= vertexCount)
            fail3ds("Face %u uses vertex %u of %u (Object \"%s\").", unsigned(f), unsigned(highest),
                    unsigned(vertexCount), e.name);
        faces[f] = {ff.a, ff.b, ff.c};
    }
    lastCount = uint32_t(file.size());
    return faces.release();
}

uint8_t* Scene3D::readMapping(int32_t i, uint32_t recordSize, uint16_t material) {
    const ObjectEntry& e = entry(i);
    if (e.faceListAt == 0) fail3ds("Could not read mapping (Object \"%s\").", e.name);
    // The FaceMapping is copied to the start of each record; any bytes beyond it stay zero because
    // make_unique value-initialises the record array.
    if (recordSize < sizeof(FaceMapping))
        fail3ds("Face records of %u bytes cannot hold a mapping (Object \"%s\").", recordSize,
                e.name);
    std::vector<FileFace> faces = readFileFaces(*this, e);
    if (e.mappingListAt == 0) fail3ds("Could not read uv mapping (Object \"%s\").", e.name);
    ChunkReader r;
    // 8 bytes per pair: u then v as floats, one pair per vertex.
    uint16_t pairs = listAt(*this, e.mappingListAt, 8, "Mapping list", e.name, r);
    std::vector<float> u(pairs), v(pairs);
    for (uint16_t k = 0; k < pairs; ++k) {
        u[k] = r.f32();
        v[k] = r.f32();
    }

    // Each face's material: the first group listing it, else the first group, else 0.
    std::vector<uint16_t> materialOf(faces.size(), material);
    // A material other than MaterialFromGroups applies unchanged to every face. Otherwise the
    // listed flags make the earliest group win for a face that appears in several groups, and face
    // numbers beyond the face count are skipped. This is the same rule faceMaterial applies to one
    // face.
    if (material == MaterialFromGroups) {
        std::vector<bool> listed(faces.size(), false);
        uint16_t fallback = e.faceMaterials.empty() ? 0 : e.faceMaterials.front().materialIndex;
        std::fill(materialOf.begin(), materialOf.end(), fallback);
        for (const FaceMaterialGroup& group : e.faceMaterials)
            for (uint16_t f : group.faces)
                if (f < faces.size() && !listed[f]) {
                    listed[f] = true;
                    materialOf[f] = group.materialIndex;
                }
    }

    auto records = std::make_unique<uint8_t[]>(faces.size() * recordSize);
    for (size_t f = 0; f < faces.size(); ++f) {
        const FileFace& ff = faces[f];
        uint16_t highest = std::max(ff.a, std::max(ff.b, ff.c));
        // Mapping pairs are indexed by the face's vertex indices, so the same three indices are
        // range-checked against the pair count.
        if (highest >= pairs)
            fail3ds("Face %u uses mapping %u of %u (Object \"%s\").", unsigned(f),
                    unsigned(highest), unsigned(pairs), e.name);
        float fu[3] = {u[ff.a], u[ff.b], u[ff.c]};
        float fv[3] = {v[ff.a], v[ff.b], v[ff.c]};
        if (ff.flags & chunk3ds::FaceWrapU) unwrap(fu);
        if (ff.flags & chunk3ds::FaceWrapV) unwrap(fv);
        FaceMapping m;
        for (int c = 0; c < 3; ++c) {
            // u scales to 0–256 and v is flipped: u = 0.25 gives 64, and v = 0.25 gives 256 − 64 =
            // 192.
            m.u[c] = fu[c] * 256;
            m.v[c] = 256 - fv[c] * 256;
        }
        m.material = materialOf[f];
        std::memcpy(&records[f * recordSize], &m, sizeof m);
    }
    lastCount = uint32_t(faces.size());
    return records.release();
}

uint16_t Scene3D::faceMaterial(int32_t i, uint16_t face) const {
    const ObjectEntry& e = entry(i);
    // A linear scan over every group: the first group listing the face wins, then the first
    // group's material, then 0 when there are no groups.
    for (const FaceMaterialGroup& group : e.faceMaterials)
        for (uint16_t f : group.faces)
            if (f == face) return group.materialIndex;
    return e.faceMaterials.empty() ? 0 : e.faceMaterials.front().materialIndex;
}

Vertex* Scene3D::readVertices(const char* name, uint32_t flags) {
    // The name overloads resolve through findObject, which fails with error 34 on an unknown name.
    return readVertices(findObject(name), flags);
}
Face* Scene3D::readFaces(const char* name) {
    return readFaces(findObject(name));
}
uint8_t* Scene3D::readMapping(const char* name, uint32_t recordSize, uint16_t material) {
    return readMapping(findObject(name), recordSize, material);
}
uint16_t Scene3D::faceMaterial(const char* name, uint16_t face) const {
    return faceMaterial(findObject(name), face);
}

void prepareMesh(Scene3D& scene, int32_t i, MeshObject& mesh) {
    // The mesh is emptied first, so its old arrays and tracks are freed before the new ones are
    // stored.
    mesh.release();
    mesh.positionTrack = scene.readTrack(i, TrackType::Position);
    mesh.rotationTrack = scene.readTrack(i, TrackType::Rotation);
    mesh.scaleTrack = scene.readTrack(i, TrackType::Scale);
    Track* tracks[3] = {mesh.positionTrack, mesh.rotationTrack, mesh.scaleTrack};
    bool moves = false;
    // A mesh is animated only when all three tracks exist and at least one has more than one key.
    // Otherwise any existing tracks are emptied and the vertices are read already placed in scene
    // space.
    for (Track* t : tracks)
        moves = moves || (t && t->keyCount() > 1);
    bool complete = tracks[0] && tracks[1] && tracks[2];
    mesh.animated = complete && moves ? 1 : 0;
    if (!mesh.animated)
        for (Track* t : tracks)
            if (t) emptyTrack(*t);

    readMeshGeometry(scene, i, mesh,
                     mesh.animated ? VertexFlags::ToLocalSpace : VertexFlags::SceneSpace);
}

void readMeshGeometry(Scene3D& scene, int32_t i, MeshObject& mesh, uint32_t vertexFlags) {
    // Each read overwrites scene.lastCount, so every count is taken immediately after its own
    // read.
    mesh.vertices = scene.readVertices(i, vertexFlags);
    mesh.vertexCount = scene.lastCount;
    mesh.faces = scene.readFaces(i);
    mesh.faceCount = scene.lastCount;
    mesh.faceDataSize = sizeof(FaceMapping);
    mesh.faceData = scene.readMapping(i, sizeof(FaceMapping), MaterialFromGroups);
    boundingBox(mesh.vertexCount, mesh.vertices, mesh.boxMin, mesh.boxMax);
}
