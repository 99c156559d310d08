#pragma once
// Scene3D: one 3DS file loaded into memory, walked once into a directory of its meshes,
// cameras and lights, with its materials, face material groups and texture groups.
//
// The walk records where each object's vertex, face and mapping lists, local axes and keyframe
// tracks begin; the geometry readers (mesh.cpp) and the track reader (track.cpp) parse those
// positions on demand, one object at a time. Every position read from the file has its y and z
// exchanged: the file's (x, y, z) becomes (x, z, y), so y is up.
//
//   loadFile(path, offset, size)   the byte region of a file (size 0: the rest of the file)
//   loadMemory(bytes, size)        the same from bytes already in memory
//   findObject, findMaterial, materialIndexOf, objectKind     lookups (names ignore case)
//   textureGroupName, textureGroupSize, textureGroupMaterial  texture groups
//   readVertices, readFaces, readMapping, faceMaterial        geometry (by index or name)
//   readTrack                                                 keyframe tracks (by index or name)
//   unload
//
// Everything read is outside data: a count, name or key that does not fit its chunk, a face
// using a vertex the object does not have, tables overflowing and chunks nested too deeply end
// in fatal error 34 ("3DS Error.") with a detail naming the object or the limit. No read ever
// leaves the loaded bytes. Unknown names are error 34 as well.
#include "scene3d/math3d.h"

#include <cstdint>
#include <vector>

struct Track;

enum class ObjectKind : uint32_t { None = 0, Mesh = 1, Camera = 2, Light = 4 };

// Which keyframe track of an entry readTrack reads.
enum class TrackType : uint32_t { Position = 1, Target = 2, Rotation = 4, Scale = 8, Roll = 16 };

// readVertices flags: bit 1 converts to the object's local space.
namespace VertexFlags {
inline constexpr uint32_t SceneSpace = 1;
inline constexpr uint32_t ToLocalSpace = 2;
} // namespace VertexFlags

// readMapping's material argument: take every face's material from its face material group.
inline constexpr uint16_t MaterialFromGroups = 0xFFFF;

// Table capacities and name widths (with the terminator).
inline constexpr int32_t MaxObjects = 512;
inline constexpr int32_t MaxMaterials = 256;
inline constexpr int32_t MaxTextureGroups = 256;
inline constexpr int32_t MaxChunkDepth = 64;
inline constexpr int NameSize = 25;    // 24 characters
inline constexpr int MapFileSize = 13; // 8.3 form, 12 characters

using Vertex = Vector3;

// Three vertex indices in file order; the file's per-face flags word is not kept.
struct Face {
    uint16_t a, b, c;
};

// Texture coordinates in texels of a 256x256 texture: u times 256, v as 256 - 256·v (v points
// down). readMapping writes one at the start of each per-face record.
struct FaceMapping {
    float u[3];
    float v[3];
    uint32_t material;
};
static_assert(sizeof(FaceMapping) == 28);

// The faces of one object that use one material.
struct FaceMaterialGroup {
    uint16_t materialIndex = 0;
    std::vector<uint16_t> faces;
};

// One "Tri-Mesh", "Light" or "Camera" chunk. Each ...At field is the position in the loaded
// bytes of the payload of the object's chunk of that kind; 0 = the chunk was not present.
struct ObjectEntry {
    ObjectKind kind = ObjectKind::None;
    char name[NameSize] = {};
    uint32_t vertexListAt = 0;
    uint32_t faceListAt = 0;
    uint32_t mappingListAt = 0;
    uint32_t matrixAt = 0;
    uint32_t pivotAt = 0;
    uint32_t positionTrackAt = 0;
    uint32_t targetTrackAt = 0;
    uint32_t rotationTrackAt = 0;
    uint32_t scaleTrackAt = 0;
    uint32_t rollTrackAt = 0;
    std::vector<FaceMaterialGroup> faceMaterials; // in file order
};

struct Material {
    char mapFile[MapFileSize] = {}; // empty if the material has no texture map
    char name[NameSize] = {};
    uint16_t index = 0; // the material's own index in the table
    uint8_t transparent = 0;
    uint8_t twoSided = 0;
};

// The materials that name one texture map file (compared ignoring case), in material order.
// Materials without a map form one group with an empty name.
struct TextureGroup {
    char mapFile[MapFileSize] = {};
    std::vector<uint16_t> materials;
};

class Scene3D {
  public:
    void loadFile(const char* path, uint32_t offset, uint32_t size);
    void loadMemory(const uint8_t* bytes, uint32_t size);
    void unload();
    // Between loadFile (or loadMemory) and unload.
    bool loaded() const { return objectCount >= 0; }

    int32_t findObject(const char* name) const;
    int32_t findMaterial(const char* name) const;
    uint16_t materialIndexOf(const char* name) const;
    ObjectKind objectKind(int32_t i) const;
    const char* textureGroupName(int32_t g) const;
    uint16_t textureGroupSize(int32_t g) const;
    uint16_t textureGroupMaterial(int32_t g, int32_t n) const;

    // New arrays owned by the caller (delete[]); lastCount := the number of items.
    Vertex* readVertices(int32_t i, uint32_t flags);
    Vertex* readVertices(const char* name, uint32_t flags = VertexFlags::SceneSpace);
    Face* readFaces(int32_t i);
    Face* readFaces(const char* name);
    // face count × recordSize bytes (recordSize >= 28), a FaceMapping at the start of each.
    uint8_t* readMapping(int32_t i, uint32_t recordSize, uint16_t material);
    uint8_t* readMapping(const char* name, uint32_t recordSize, uint16_t material);
    uint16_t faceMaterial(int32_t i, uint16_t face) const;
    uint16_t faceMaterial(const char* name, uint16_t face) const;

    // A new Track owned by the caller (delete), or null when the track has no keys.
    Track* readTrack(int32_t i, TrackType type);
    Track* readTrack(const char* name, TrackType type);

    std::vector<ObjectEntry> objects; // MaxObjects entries while loaded
    uint32_t lastCount = 0;           // item count of the last geometry or track read
    int32_t objectCount = -1;         // during the walk: index of the last entry created
    int32_t materialCount = 0;
    int32_t textureGroupCount = 0;
    std::vector<uint8_t> data;
    char currentName[NameSize] = {};
    std::vector<Material> materials;         // MaxMaterials entries while loaded
    std::vector<TextureGroup> textureGroups; // MaxTextureGroups entries while loaded
    uint16_t trackKind = 0;                  // id of the last track node chunk, or 0
    uint16_t frameCount = 0;                 // end frame of the "Frames" chunk, 0 if none
    uint32_t dataSize = 0;
    int32_t cursor = 0;
    int32_t trackTarget = -1; // directory index receiving keyframe positions, or -1

  private:
    friend struct ChunkWalk;
    void walkLoaded();
    const ObjectEntry& entry(int32_t i) const; // fatal when i is not an entry
};

// The display name of a chunk id of the format's vocabulary, or null for an unknown id.
const char* chunkName(uint16_t id);
