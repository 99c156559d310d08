#pragma once
// The render list: the front half of the 3D pipeline. A scene empties it each frame, sets the
// camera, hands over points, separate triangles or indexed meshes, and may sort it; the render
// target (render_target.h) then draws it in order.
//
// Every face is transformed into camera space (x' and z' by the camera matrix, y' also times
// yScale; camera space looks down +z, +y up), classified against the six planes of the
// frustum x = ±slope·z, y = ±slope·z, near, far (a point on a plane is outside it), culled by
// winding when its attribute word asks, and stored as a record in a byte pool with a pointer in
// the pointer array. A mesh's vertices are transformed and classified once.
//
// Attribute word: bits 16..23 the render mode, bits 24..25 the cull mode (0x1000000 keeps
// faces whose triple product a·(b×c) is >= 0, 0x2000000 those where it is < 0, 0x3000000 culls
// all). The face attribute (a colour, or the address of a colour, FaceMapping or SpriteDesc)
// comes from a cursor that advances by its step for every input face, stored or not.
//
// Bounds: when the pool or the pointer array is full, further faces are dropped and counted in
// droppedFaces (the frame still draws what was stored); a face or point whose camera-space
// coordinates are not finite is skipped, as is a mesh face naming a vertex the mesh lacks.
#include "scene3d/math3d.h"
#include "scene3d/mesh.h"

#include <cstdint>
#include <vector>

enum RecordKind : uint32_t {
    PointKind = 0x12,
    VisiblePointKind = 0x14,
    TriangleKind = 0x32,
    ClippedTriangleKind = 0x34,
};

// Outcode bits of a camera-space point, and the clip code of a triangle (their OR).
enum Outcode : uint32_t {
    OutLeft = 1,   // x <= -w
    OutRight = 2,  // x >= w
    OutBottom = 4, // y <= -w
    OutTop = 8,    // y >= w
    OutNear = 16,  // z <= near
    OutFar = 32,   // z >= far
    OutAll = 63,
};

enum CullMode : uint32_t {
    CullNone = 0,
    CullKeepPositive = 0x1000000, // culled when a·(b×c) < 0
    CullKeepNegative = 0x2000000, // culled when a·(b×c) >= 0
    CullAll = 0x3000000,
};

// The render modes (bits 16..23 of the attribute word) the target draws.
enum RenderMode : uint32_t {
    ModeFlat = 0x30,
    ModeFlatAlt = 0xA0,
    ModeFlatBlend = 0x50,
    ModeFlatBlendIndirect = 0xA1,
    ModeAffine = 0x31,
    ModeAffineDepth = 0x41,
    ModeAffineDepthBlend = 0x61,
    ModePerspective = 0x32,
    ModePerspectiveDepth = 0x42,
    ModePerspectiveDepthBlend = 0x62,
    ModePerspectiveFine = 0x34,
    ModeSprite = 0x11,
    ModeDot = 0xB2,
};

// An attribute word of a render mode and a cull mode: attributeWord(ModePerspectiveDepth,
// CullKeepPositive) = 0x1420000.
constexpr uint32_t attributeWord(RenderMode mode, CullMode cull = CullNone) {
    return (uint32_t(mode) << 16) | uint32_t(cull);
}

struct FaceRecord {
    uint32_t kind;
    uint32_t attributes;     // the attribute word as given
    uintptr_t faceAttribute; // colour, or address of a colour, FaceMapping or SpriteDesc
};

struct PointRecord : FaceRecord {
    float x, y, z; // camera space
};

struct RecordVertex {
    float x, y, z, w; // camera space, w = slope × z
};

struct TriangleRecord : FaceRecord {
    RecordVertex v[3]; // in the caller's order
};

struct ClippedTriangleRecord : TriangleRecord {
    uint32_t clipCode; // OR of the vertices' outcodes over the tested planes
};

// A sprite point's face attribute points to one: the texture slot of its image, its width in
// pixels at distance 0, and its kind (0: 256x256 image, 2: 64x64 image; others draw nothing).
struct SpriteDesc {
    int32_t slot;
    float size;
    int32_t kind;
};

struct RenderList {
    FaceRecord** faces = nullptr; // the records of this frame, in list order
    float yScale = 1.0f;
    float slope = 2.0f; // side planes x = ±slope·z, y = ±slope·z
    float near = 1.0f;
    float far = 10000.0f;
    uint8_t* poolCursor = nullptr;
    uint8_t* poolEnd = nullptr;
    uint8_t* pool = nullptr;
    FaceRecord** faceCursor = nullptr;
    FaceRecord** faceEnd = nullptr;
    uintptr_t faceAttr = 0;
    uintptr_t faceAttrStep = 0;
    int32_t vertexStride = 12; // bytes between input vertices
    int32_t vertexStride2 = 24;
    int32_t triangleStride = 36; // bytes between the triangles of addTriangles
    int32_t indexStride = 6;
    uint32_t planeMask = OutAll;   // the planes addTriangles tests
    const float* camera = nullptr; // 3x4 row-major, 12 floats; identity until set
    int32_t droppedFaces = 0;      // faces dropped this frame for lack of room

    // Pool of poolBytes, room for maxRecords pointers, and a flag array of (flagCount + 1) / 8
    // bytes (kept for the scenes; the list does not read it).
    void create(uint32_t poolBytes, uint32_t maxRecords, uint32_t flagCount);
    void destroy();

    void beginFrame(); // empties the list, planeMask = 63, droppedFaces = 0
    void setFrustum(float focal, float nearDistance, float farDistance); // slope = 256 / focal
    void setYScale(float factor) { yScale = factor; }
    // The matrix is read by every add and by testBox: keep it alive while building the list.
    void setCamera(const float* matrix) { camera = matrix; }
    void setCamera(const Matrix34& matrix) { camera = &matrix.m[0][0]; }
    void setFaceAttributes(uintptr_t first, uintptr_t step) {
        faceAttr = first, faceAttrStep = step;
    }
    void setVertexStride(int32_t bytes);

    void addPoints(int32_t count, const void* first, uint32_t attributes);
    void addVisiblePoints(int32_t count, const void* first, uint32_t attributes);
    // Triangle i has its corners at i × triangleStride bytes plus 0, 12 and 24.
    void addTriangles(int32_t count, const void* first, uint32_t attributes);
    void addMesh(uint32_t faceCount, const Face* indices, uint32_t vertexCount,
                 const void* vertices, uint32_t attributes);
    void addMeshObject(const MeshObject& mesh, uint32_t attributes);

    // OR of the outcodes of the box's eight corners (six floats: min x, y, z, max x, y, z),
    // also stored in planeMask; 63 means the object can be skipped.
    uint32_t testBox(const float* box);
    uint32_t testBox(const MeshObject& mesh) { return testBox(&mesh.boxMin.x); }

    void sortFaces(int32_t order); // odd: far first, even: near first
    int32_t faceCount() const { return int32_t(faceCursor - faces); }

    // A mesh vertex in camera space with its outcode, as addMesh transforms them: count
    // vertices from `vertices` (vertexStride apart) into out. The fast form takes four at a
    // time where SSE2 is there, with the same operations in the same order; the plain twin one.
    struct MeshVertex {
        float x, y, z, w;
        uint32_t code;
    };
    void cameraVertices(const void* vertices, uint32_t count, MeshVertex* out) const;
    void cameraVerticesPlain(const void* vertices, uint32_t count, MeshVertex* out) const;

  private:
    struct SortEntry {
        uint32_t key;
        FaceRecord* record;
    };
    std::vector<uint64_t> poolStorage; // 8-byte aligned records
    std::vector<FaceRecord*> faceStorage;
    std::vector<uint8_t> flags;
    std::vector<MeshVertex> scratch; // one entry per addressable mesh vertex
    std::vector<SortEntry> sortA, sortB;

    Vector3 toCamera(const float* p) const;
    FaceRecord* reserve(uint32_t bytes);
    void pushTriangle(const RecordVertex* v, uint32_t clipCode, uint32_t attributes);
};

// The global list of the show: created at start-up with 1500000, 15000, 15000, destroyed at
// the final fade-out.
extern RenderList renderList;
void createRenderList(uint32_t poolBytes, uint32_t maxRecords, uint32_t flagCount);
void destroyRenderList();

// Per-face records of a mesh written by a scene: a FaceMapping (u and v of each corner in texels,
// the texture slot) into 28-byte records, or a colour zero-extended into 4-byte records. A face
// beyond the mesh, or records too small for what is written, are left alone.
void setFaceMapping(MeshObject& mesh, uint32_t face, uint32_t slot, float u0, float v0, float u1,
                    float v1, float u2, float v2);
void setFaceColour(MeshObject& mesh, uint32_t face, uint8_t colour);

// True when cull mode (attribute bits 24..25) drops the face a, b, c (camera space).
bool isCulled(uint32_t attributes, const RecordVertex& a, const RecordVertex& b,
              const RecordVertex& c);
float depthKey(const FaceRecord& record);
