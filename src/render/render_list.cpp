#include "render/render_list.h"

#include <cmath>
#include <cstring>

RenderList renderList;

void createRenderList(uint32_t poolBytes, uint32_t maxRecords, uint32_t flagCount) {
    renderList.create(poolBytes, maxRecords, flagCount);
}

void destroyRenderList() {
    renderList.destroy();
}

namespace {

constexpr float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
constexpr uint32_t kNonFinite = 64;          // beside the outcode bits: the vertex cannot be drawn
constexpr uint32_t kMeshVertexLimit = 65536; // 16-bit indices address no more

uint32_t outcode(float x, float y, float z, float w, float near, float far) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(w))
        return kNonFinite;
    uint32_t code = 0;
    if (x <= -w) code |= OutLeft;
    if (x >= w) code |= OutRight;
    if (y <= -w) code |= OutBottom;
    if (y >= w) code |= OutTop;
    if (z <= near) code |= OutNear;
    if (z >= far) code |= OutFar;
    return code;
}

const float* at(const void* base, int64_t bytes) {
    return reinterpret_cast<const float*>(static_cast<const uint8_t*>(base) + bytes);
}

} // namespace

void RenderList::create(uint32_t poolBytes, uint32_t maxRecords, uint32_t flagCount) {
    poolStorage.assign((poolBytes + 7) / 8, 0);
    faceStorage.assign(maxRecords, nullptr);
    flags.assign((flagCount + 1) / 8, 0);
    scratch.assign(kMeshVertexLimit, MeshVertex{});
    sortA.assign(maxRecords, SortEntry{});
    sortB.assign(maxRecords, SortEntry{});
    pool = reinterpret_cast<uint8_t*>(poolStorage.data());
    poolEnd = pool + poolBytes;
    faces = faceStorage.data();
    faceEnd = faces + maxRecords;
    yScale = 1.0f, slope = 2.0f, near = 1.0f, far = 10000.0f;
    faceAttr = 0, faceAttrStep = 0;
    setVertexStride(12);
    indexStride = 6;
    camera = kIdentity;
    beginFrame();
}

void RenderList::destroy() {
    poolStorage = {}, faceStorage = {}, flags = {}, scratch = {}, sortA = {}, sortB = {};
    pool = poolCursor = poolEnd = nullptr;
    faces = faceCursor = faceEnd = nullptr;
}

void RenderList::beginFrame() {
    poolCursor = pool;
    faceCursor = faces;
    planeMask = OutAll;
    droppedFaces = 0;
}

void RenderList::setFrustum(float focal, float nearDistance, float farDistance) {
    slope = 256.0f / focal;
    near = nearDistance;
    far = farDistance;
}

void RenderList::setVertexStride(int32_t bytes) {
    vertexStride = bytes;
    vertexStride2 = 2 * bytes;
    triangleStride = 3 * bytes;
}

Vector3 RenderList::toCamera(const float* p) const {
    const float* m = camera ? camera : kIdentity;
    return {m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3],
            (m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7]) * yScale,
            m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11]};
}

FaceRecord* RenderList::reserve(uint32_t bytes) {
    if (faceCursor == faceEnd || uint32_t(poolEnd - poolCursor) < bytes) {
        ++droppedFaces;
        return nullptr;
    }
    auto* record = reinterpret_cast<FaceRecord*>(poolCursor);
    poolCursor += bytes;
    *faceCursor++ = record;
    return record;
}

void RenderList::addPoints(int32_t count, const void* first, uint32_t attributes) {
    for (int32_t i = 0; i < count; ++i, faceAttr += faceAttrStep) {
        const Vector3 p = toCamera(at(first, int64_t(i) * vertexStride));
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        auto* r = static_cast<PointRecord*>(reserve(sizeof(PointRecord)));
        if (!r) continue;
        r->kind = PointKind, r->attributes = attributes, r->faceAttribute = faceAttr;
        r->x = p.x, r->y = p.y, r->z = p.z;
    }
}

void RenderList::addVisiblePoints(int32_t count, const void* first, uint32_t attributes) {
    for (int32_t i = 0; i < count; ++i, faceAttr += faceAttrStep) {
        const Vector3 p = toCamera(at(first, int64_t(i) * vertexStride));
        if (outcode(p.x, p.y, p.z, slope * p.z, near, far) != 0) continue;
        auto* r = static_cast<PointRecord*>(reserve(sizeof(PointRecord)));
        if (!r) continue;
        r->kind = VisiblePointKind, r->attributes = attributes, r->faceAttribute = faceAttr;
        r->x = p.x, r->y = p.y, r->z = p.z;
    }
}

bool isCulled(uint32_t attributes, const RecordVertex& a, const RecordVertex& b,
              const RecordVertex& c) {
    const uint32_t mode = attributes & CullAll;
    if (mode == CullNone) return false;
    if (mode == CullAll) return true;
    const float cx = b.y * c.z - b.z * c.y, cy = b.z * c.x - b.x * c.z, cz = b.x * c.y - b.y * c.x;
    const float d = a.x * cx + a.y * cy + a.z * cz;
    return mode == CullKeepPositive ? d < 0.0f : d >= 0.0f;
}

void RenderList::pushTriangle(const RecordVertex* v, uint32_t clipCode, uint32_t attributes) {
    const uint32_t bytes = clipCode ? sizeof(ClippedTriangleRecord) : sizeof(TriangleRecord);
    auto* r = static_cast<TriangleRecord*>(reserve(bytes));
    if (!r) return;
    r->kind = clipCode ? ClippedTriangleKind : TriangleKind;
    r->attributes = attributes;
    r->faceAttribute = faceAttr;
    std::memcpy(r->v, v, sizeof r->v);
    if (clipCode) static_cast<ClippedTriangleRecord*>(r)->clipCode = clipCode;
}

void RenderList::addTriangles(int32_t count, const void* first, uint32_t attributes) {
    for (int32_t i = 0; i < count; ++i, faceAttr += faceAttrStep) {
        RecordVertex v[3];
        uint32_t all = OutAll | kNonFinite, any = 0;
        for (int k = 0; k < 3; ++k) {
            const Vector3 p = toCamera(at(first, int64_t(i) * triangleStride + 12 * k));
            v[k] = {p.x, p.y, p.z, slope * p.z};
            const uint32_t code =
                outcode(p.x, p.y, p.z, v[k].w, near, far) & (planeMask | kNonFinite);
            all &= code, any |= code;
        }
        if (all || (any & kNonFinite)) continue; // wholly outside one plane, or unusable
        if (isCulled(attributes, v[0], v[1], v[2])) continue;
        pushTriangle(v, any, attributes);
    }
}

void RenderList::addMesh(uint32_t faceCount, const Face* indices, uint32_t vertexCount,
                         const void* vertices, uint32_t attributes) {
    if (scratch.empty()) return;
    const uint32_t used = vertexCount < kMeshVertexLimit ? vertexCount : kMeshVertexLimit;
    for (uint32_t i = 0; i < used; ++i) {
        const Vector3 p = toCamera(at(vertices, int64_t(i) * vertexStride));
        const float w = slope * p.z;
        scratch[i] = {p.x, p.y, p.z, w, outcode(p.x, p.y, p.z, w, near, far)};
    }
    for (uint32_t f = 0; f < faceCount; ++f, faceAttr += faceAttrStep) {
        const Face& face = indices[f];
        if (face.a >= used || face.b >= used || face.c >= used) continue;
        const MeshVertex& a = scratch[face.a];
        const MeshVertex& b = scratch[face.b];
        const MeshVertex& c = scratch[face.c];
        const uint32_t any = a.code | b.code | c.code;
        if ((a.code & b.code & c.code) || (any & kNonFinite)) continue;
        const RecordVertex v[3] = {
            {a.x, a.y, a.z, a.w}, {b.x, b.y, b.z, b.w}, {c.x, c.y, c.z, c.w}};
        if (isCulled(attributes, v[0], v[1], v[2])) continue;
        pushTriangle(v, any, attributes);
    }
}

void RenderList::addMeshObject(const MeshObject& mesh, uint32_t attributes) {
    setFaceAttributes(reinterpret_cast<uintptr_t>(mesh.faceData), mesh.faceDataSize);
    addMesh(mesh.faceCount, mesh.faces, mesh.vertexCount, mesh.vertices, attributes);
}

uint32_t RenderList::testBox(const float* box) {
    const float* m = camera ? camera : kIdentity;
    planeMask = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const float x = box[corner & 1 ? 3 : 0], y = box[corner & 2 ? 4 : 1],
                    z = box[corner & 4 ? 5 : 2];
        // Without yScale: the box is tested as the camera matrix alone maps it.
        const float cx = m[0] * x + m[1] * y + m[2] * z + m[3];
        const float cy = m[4] * x + m[5] * y + m[6] * z + m[7];
        const float cz = m[8] * x + m[9] * y + m[10] * z + m[11];
        const uint32_t code = outcode(cx, cy, cz, slope * cz, near, far);
        planeMask |= code & kNonFinite ? uint32_t(OutAll) : code;
        if (planeMask == OutAll) return OutAll;
    }
    return planeMask;
}

float depthKey(const FaceRecord& record) {
    if (record.kind == PointKind || record.kind == VisiblePointKind)
        return static_cast<const PointRecord&>(record).z;
    const RecordVertex* v = static_cast<const TriangleRecord&>(record).v;
    return (v[2].z + v[1].z + v[0].z) * 0.33333334f;
}

// Keys that round to the same integer difference are equal to the sort, whose order among them
// is free: ordering by the exact key is one permitted result. A stable radix sort over the key's
// bits keeps the order deterministic (equal keys stay in list order).
void RenderList::sortFaces(int32_t order) {
    const int32_t n = faceCount();
    if (n < 2) return;
    const bool farFirst = order & 1;
    for (int32_t i = 0; i < n; ++i) {
        const float key = depthKey(*faces[i]);
        uint32_t bits;
        std::memcpy(&bits, &key, 4);
        bits = bits & 0x80000000u ? ~bits : bits | 0x80000000u; // increasing with the key
        sortA[i] = {farFirst ? ~bits : bits, faces[i]};
    }
    SortEntry* from = sortA.data();
    SortEntry* to = sortB.data();
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t counts[256] = {};
        for (int32_t i = 0; i < n; ++i)
            ++counts[(from[i].key >> shift) & 255];
        if (counts[(from[0].key >> shift) & 255] == uint32_t(n)) continue; // one bucket: no move
        uint32_t sum = 0;
        for (uint32_t& c : counts) {
            const uint32_t k = c;
            c = sum;
            sum += k;
        }
        for (int32_t i = 0; i < n; ++i)
            to[counts[(from[i].key >> shift) & 255]++] = from[i];
        std::swap(from, to);
    }
    for (int32_t i = 0; i < n; ++i)
        faces[i] = from[i].record;
}

void setFaceMapping(MeshObject& mesh, uint32_t face, uint32_t slot, float u0, float v0, float u1,
                    float v1, float u2, float v2) {
    if (!mesh.faceData || face >= mesh.faceCount || mesh.faceDataSize < sizeof(FaceMapping)) return;
    const FaceMapping m = {{u0, u1, u2}, {v0, v1, v2}, slot};
    std::memcpy(mesh.faceData + size_t(face) * mesh.faceDataSize, &m, sizeof m);
}

void setFaceColour(MeshObject& mesh, uint32_t face, uint8_t colour) {
    if (!mesh.faceData || face >= mesh.faceCount || mesh.faceDataSize < 4) return;
    const uint32_t word = colour;
    std::memcpy(mesh.faceData + size_t(face) * mesh.faceDataSize, &word, 4);
}
