/*
 * Builds each frame's list of camera-space points and triangles for drawing. The global renderList
 * is created once, emptied by beginFrame, and then filled by the add functions after setCamera and
 * setFrustum; testBox may narrow the planes tested, and sortFaces may order the result. Each add
 * transforms vertices through toCamera, or cameraVertices for meshes, and classifies them with
 * outcode. A face wholly outside a plane, non-finite or culled by winding is skipped; otherwise
 * reserve carves a record from the byte pool and appends its pointer. The face-attribute cursor
 * advances once per input face, whether the face is stored or not.
 */
#include "render/render_list.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

RenderList renderList;

void createRenderList(uint32_t poolBytes, uint32_t maxRecords, uint32_t flagCount) {
    renderList.create(poolBytes, maxRecords, flagCount);
}

void destroyRenderList() {
    renderList.destroy();
}

namespace {

// Used in place of a null camera: a 3x4 row-major matrix with a zero translation column.
constexpr float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
constexpr uint32_t kNonFinite = 64;          // beside the outcode bits: the vertex cannot be drawn
constexpr uint32_t kMeshVertexLimit = 65536; // 16-bit indices address no more

// A non-finite input returns kNonFinite alone with no plane bits. Plane tests are inclusive, so x
// = 2 with w = 2 gives OutRight. Near and far compare z itself, not w.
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

// The offset is int64 so that index × stride cannot overflow 32 bits.
const float* at(const void* base, int64_t bytes) {
    return reinterpret_cast<const float*>(static_cast<const uint8_t*>(base) + bytes);
}

} // namespace

void RenderList::create(uint32_t poolBytes, uint32_t maxRecords, uint32_t flagCount) {
    // The size is rounded up to whole 8-byte words so records start aligned, and 1500000 bytes
    // become 187500 words. poolEnd still uses poolBytes, so the padding is never handed out.
    poolStorage.assign((poolBytes + 7) / 8, 0);
    faceStorage.assign(maxRecords, nullptr);
    flags.assign((flagCount + 1) / 8, 0);
    // Sized to the 16-bit index limit, so addMesh never has to grow it.
    scratch.assign(kMeshVertexLimit, MeshVertex{});
    // Both radix buffers hold maxRecords entries, the most faceCount can reach.
    sortA.assign(maxRecords, SortEntry{});
    sortB.assign(maxRecords, SortEntry{});
    pool = reinterpret_cast<uint8_t*>(poolStorage.data());
    poolEnd = pool + poolBytes;
    faces = faceStorage.data();
    faceEnd = faces + maxRecords;
    // slope 2 is what setFrustum gives for a focal length of 128.
    yScale = 1.0f, slope = 2.0f, near = 1.0f, far = 10000.0f;
    faceAttr = 0, faceAttrStep = 0;
    setVertexStride(12);
    indexStride = 6;
    camera = kIdentity;
    beginFrame();
}

void RenderList::destroy() {
    // The raw pointers are cleared with the vectors, so faceCount reads 0 afterwards.
    poolStorage = {}, faceStorage = {}, flags = {}, scratch = {}, sortA = {}, sortB = {};
    pool = poolCursor = poolEnd = nullptr;
    faces = faceCursor = faceEnd = nullptr;
}

void RenderList::beginFrame() {
    // The records of the last frame are simply overwritten; nothing is freed per frame.
    poolCursor = pool;
    faceCursor = faces;
    // Clears any restriction a previous testBox left, so addTriangles tests all six planes again.
    planeMask = OutAll;
    droppedFaces = 0;
}

void RenderList::setFrustum(float focal, float nearDistance, float farDistance) {
    // A larger focal length narrows the frustum: focal 256 gives slope 1.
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
    // yScale is applied after the matrix, so it stretches camera-space y against the y planes.
    return {m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3],
            (m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7]) * yScale,
            m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11]};
}

FaceRecord* RenderList::reserve(uint32_t bytes) {
    // The pool is 8-aligned and every record's size is a multiple of its alignment, so consecutive
    // records stay aligned. A full pointer array and a full pool are both counted as drops.
    if (faceCursor == faceEnd || uint32_t(poolEnd - poolCursor) < bytes) {
        ++droppedFaces;
        return nullptr;
    }
    auto* record = reinterpret_cast<FaceRecord*>(poolCursor);
    poolCursor += bytes;
    *faceCursor++ = record;
    return record;
}

// Keeps every finite point, without any frustum test; addVisiblePoints is the variant that rejects
// points outside the frustum.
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
        // A nonzero outcode covers both points outside a plane and non-finite points (kNonFinite).
        // All six planes are tested here, ignoring planeMask.
        if (outcode(p.x, p.y, p.z, slope * p.z, near, far) != 0) continue;
        auto* r = static_cast<PointRecord*>(reserve(sizeof(PointRecord)));
        if (!r) continue;
        r->kind = VisiblePointKind, r->attributes = attributes, r->faceAttribute = faceAttr;
        r->x = p.x, r->y = p.y, r->z = p.z;
    }
}

// Camera space has its eye at the origin, so the sign of a·(b×c) gives the winding as seen from
// the camera. For a = (0,0,1), b = (1,0,1) and c = (0,1,1), b×c is (-1,-1,1) and d = 1:
// CullKeepPositive keeps that face and CullKeepNegative drops it.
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
    // A zero clip code means all three vertices lie inside every tested plane, so the smaller
    // record without a code is enough.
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
        // all starts with every bit set, so after the loop it holds only the bits that all three
        // vertices share.
        uint32_t all = OutAll | kNonFinite, any = 0;
        for (int k = 0; k < 3; ++k) {
            // Corners sit 12 bytes apart inside a triangle whatever vertexStride is. With a stride
            // of 16, triangle i starts at 48i.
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
    // Vertices past 65536 are not transformed, and faces naming them are rejected below.
    const uint32_t used = vertexCount < kMeshVertexLimit ? vertexCount : kMeshVertexLimit;
    cameraVertices(vertices, used, scratch.data());
    for (uint32_t f = 0; f < faceCount; ++f, faceAttr += faceAttrStep) {
        const Face& face = indices[f];
        // Also rejects indices at or beyond vertexCount, so scratch is only read where it was
        // written.
        if (face.a >= used || face.b >= used || face.c >= used) continue;
        const MeshVertex& a = scratch[face.a];
        const MeshVertex& b = scratch[face.b];
        const MeshVertex& c = scratch[face.c];
        // Unlike addTriangles, these codes cover all six planes whatever planeMask is.
        const uint32_t any = a.code | b.code | c.code;
        if ((a.code & b.code & c.code) || (any & kNonFinite)) continue;
        const RecordVertex v[3] = {
            {a.x, a.y, a.z, a.w}, {b.x, b.y, b.z, b.w}, {c.x, c.y, c.z, c.w}};
        if (isCulled(attributes, v[0], v[1], v[2])) continue;
        pushTriangle(v, any, attributes);
    }
}

void RenderList::cameraVerticesPlain(const void* vertices, uint32_t count, MeshVertex* out) const {
    for (uint32_t i = 0; i < count; ++i) {
        const Vector3 p = toCamera(at(vertices, int64_t(i) * vertexStride));
        const float w = slope * p.z;
        out[i] = {p.x, p.y, p.z, w, outcode(p.x, p.y, p.z, w, near, far)};
    }
}

// Takes four vertices per step and leaves the rest to cameraVerticesPlain. With count 10, the
// vector loop writes 0..7 and the plain path writes 8 and 9. Without SSE2, i stays 0 and the plain
// path does everything.
void RenderList::cameraVertices(const void* vertices, uint32_t count, MeshVertex* out) const {
    uint32_t i = 0;
#if defined(__SSE2__)
    const float* m = camera ? camera : kIdentity;
    __m128 row[12];
    // Each matrix entry is broadcast to all four lanes so that one multiply serves four vertices.
    for (int k = 0; k < 12; ++k)
        row[k] = _mm_set1_ps(m[k]);
    const __m128 ys = _mm_set1_ps(yScale), sl = _mm_set1_ps(slope), nearV = _mm_set1_ps(near),
                 farV = _mm_set1_ps(far), sign = _mm_set1_ps(-0.0f), zero = _mm_setzero_ps();
    // A comparison yields an all-ones lane when true, so the AND leaves either the bit or 0.
    const auto flag = [](__m128 test, uint32_t bit) {
        return _mm_and_si128(_mm_castps_si128(test), _mm_set1_epi32(int32_t(bit)));
    };
    // m0 p0 + m1 p1 + m2 p2 + m3, summed left to right as toCamera does
    const auto sum = [&](int k, __m128 x, __m128 y, __m128 z) {
        const __m128 xy = _mm_add_ps(_mm_mul_ps(row[k], x), _mm_mul_ps(row[k + 1], y));
        return _mm_add_ps(_mm_add_ps(xy, _mm_mul_ps(row[k + 2], z)), row[k + 3]);
    };
    for (; i + 4 <= count; i += 4) {
        const float* p[4];
        for (int j = 0; j < 4; ++j)
            p[j] = at(vertices, int64_t(i + uint32_t(j)) * vertexStride);
        // Gathers the x, y and z of four strided vertices into lanes.
        const __m128 x = _mm_setr_ps(p[0][0], p[1][0], p[2][0], p[3][0]);
        const __m128 y = _mm_setr_ps(p[0][1], p[1][1], p[2][1], p[3][1]);
        const __m128 z = _mm_setr_ps(p[0][2], p[1][2], p[2][2], p[3][2]);
        const __m128 cx = sum(0, x, y, z), cy = _mm_mul_ps(sum(4, x, y, z), ys), cz = sum(8, x, y, z);
        // -w is formed by flipping the sign bit.
        const __m128 w = _mm_mul_ps(sl, cz), minusW = _mm_xor_ps(w, sign);
        // v - v is 0 for every finite v, NaN for infinities and NaN
        const __m128 finite = _mm_and_ps(
            _mm_and_ps(_mm_cmpeq_ps(_mm_sub_ps(cx, cx), zero), _mm_cmpeq_ps(_mm_sub_ps(cy, cy), zero)),
            _mm_and_ps(_mm_cmpeq_ps(_mm_sub_ps(cz, cz), zero), _mm_cmpeq_ps(_mm_sub_ps(w, w), zero)));
        __m128i code = _mm_or_si128(flag(_mm_cmple_ps(cx, minusW), OutLeft),
                                    flag(_mm_cmpge_ps(cx, w), OutRight));
        code = _mm_or_si128(code, flag(_mm_cmple_ps(cy, minusW), OutBottom));
        code = _mm_or_si128(code, flag(_mm_cmpge_ps(cy, w), OutTop));
        code = _mm_or_si128(code, flag(_mm_cmple_ps(cz, nearV), OutNear));
        code = _mm_or_si128(code, flag(_mm_cmpge_ps(cz, farV), OutFar));
        // Finite lanes keep their plane bits; the other lanes get kNonFinite alone, matching
        // outcode's early return.
        code = _mm_or_si128(_mm_and_si128(_mm_castps_si128(finite), code),
                            _mm_andnot_si128(_mm_castps_si128(finite), _mm_set1_epi32(kNonFinite)));
        alignas(16) float xs[4], yv[4], zs[4], ws[4];
        alignas(16) uint32_t codes[4];
        _mm_store_ps(xs, cx), _mm_store_ps(yv, cy), _mm_store_ps(zs, cz), _mm_store_ps(ws, w);
        _mm_store_si128(reinterpret_cast<__m128i*>(codes), code);
        for (int j = 0; j < 4; ++j)
            out[i + uint32_t(j)] = {xs[j], yv[j], zs[j], ws[j], codes[j]};
    }
#endif
    // The tail starts i vertices further into both the input and out.
    cameraVerticesPlain(static_cast<const uint8_t*>(vertices) + int64_t(i) * vertexStride,
                        count - i, out + i);
}

void RenderList::addMeshObject(const MeshObject& mesh, uint32_t attributes) {
    // Face f gets the attribute faceData + f × faceDataSize, the address of its own record.
    setFaceAttributes(reinterpret_cast<uintptr_t>(mesh.faceData), mesh.faceDataSize);
    addMesh(mesh.faceCount, mesh.faces, mesh.vertexCount, mesh.vertices, attributes);
}

// Each bit of the corner number chooses min or max on one axis. Corner 5 (binary 101) takes max x
// box[3], min y box[1] and max z box[5].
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
        // A non-finite corner sets every plane bit at once.
        planeMask |= code & kNonFinite ? uint32_t(OutAll) : code;
        // Once all six bits are set, further corners cannot add any.
        if (planeMask == OutAll) return OutAll;
    }
    return planeMask;
}

// A point's key is its z; a triangle's is its mean z, so z values 3, 6 and 9 give about 6.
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
    // Camera space looks down +z, so far first means descending key order; inverting the bits
    // turns the ascending sort into that.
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
    // Four least-significant-first passes of 8 bits each cover the whole 32-bit key.
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t counts[256] = {};
        for (int32_t i = 0; i < n; ++i)
            ++counts[(from[i].key >> shift) & 255];
        // When every key shares this byte, the pass would not reorder anything, so from and to are
        // left unswapped.
        if (counts[(from[0].key >> shift) & 255] == uint32_t(n)) continue; // one bucket: no move
        uint32_t sum = 0;
        // An exclusive prefix sum turns the counts into start offsets: counts {2, 0, 3} become {0,
        // 2, 2}.
        for (uint32_t& c : counts) {
            const uint32_t k = c;
            c = sum;
            sum += k;
        }
        for (int32_t i = 0; i < n; ++i)
            to[counts[(from[i].key >> shift) & 255]++] = from[i];
        std::swap(from, to);
    }
    // After the last swap, from holds the result, whichever buffer that is.
    for (int32_t i = 0; i < n; ++i)
        faces[i] = from[i].record;
}

void setFaceMapping(MeshObject& mesh, uint32_t face, uint32_t slot, float u0, float v0, float u1,
                    float v1, float u2, float v2) {
    if (!mesh.faceData || face >= mesh.faceCount || mesh.faceDataSize < sizeof(FaceMapping)) return;
    // The arguments arrive per corner but are stored as the three u values, then the three v
    // values, then the slot.
    const FaceMapping m = {{u0, u1, u2}, {v0, v1, v2}, slot};
    std::memcpy(mesh.faceData + size_t(face) * mesh.faceDataSize, &m, sizeof m);
}

void setFaceColour(MeshObject& mesh, uint32_t face, uint8_t colour) {
    if (!mesh.faceData || face >= mesh.faceCount || mesh.faceDataSize < 4) return;
    // The 8-bit colour is widened to a 32-bit word before it is copied.
    const uint32_t word = colour;
    std::memcpy(mesh.faceData + size_t(face) * mesh.faceDataSize, &word, 4);
}
