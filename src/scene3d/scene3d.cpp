/*
 * Loads 3DS bytes from a file or from memory and walks the chunk tree once, filling fixed-size
 * tables of object entries and materials. For each entry it stores the name, the kind, face
 * material groups and the payload positions of the chunks that the mesh and track readers parse
 * later through payloadAt. During the walk, Scene3D's cursor, currentName, objectCount (the index
 * of the entry being filled, -1 before the first), trackKind and trackTarget carry context from
 * one chunk handler to the next. walkLoaded then turns objectCount into a count, builds the
 * texture groups and clears that context. Lookups that miss end in fail3ds.
 */
#include "scene3d/scene3d.h"

#include "assets/files.h"
#include "scene3d/chunk_ids.h"
#include "scene3d/chunk_reader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void fail3ds(const char* format, ...) {
    char detail[400];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the detail to 399 characters plus the NUL.
    std::vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
    // The abort below keeps the [[noreturn]] declaration true whatever fatalError does.
    fatalError(34, detail);
    std::abort(); // error 34 always ends the show
}

bool sameName(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        // Only A–Z are folded (+32 gives a–z); every other byte compares as it is. "Box01" and
        // "BOX01" match; "Box" and "Box1" differ where the NUL meets '1'.
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
        // Reached only when both strings end at the same place, since x == y here.
        if (x == 0) return true;
    }
}

ChunkReader payloadAt(const Scene3D& scene, uint32_t at) {
    const uint8_t* d = scene.data.data();
    uint32_t end = at;
    // Every recorded position lies just behind a 6-byte header the walk has read.
    if (at >= chunk3ds::HeaderSize && at <= scene.dataSize) {
        uint32_t header = at - chunk3ds::HeaderSize;
        // The length sits 2 bytes into the header, after the id.
        uint32_t length = uint32_t(d[header + 2]) | uint32_t(d[header + 3]) << 8 |
                          uint32_t(d[header + 4]) << 16 | uint32_t(d[header + 5]) << 24;
        // Widened to 64 bits so header + length cannot wrap, then clamped to the loaded size.
        // Example: at = 106 and length 20 give header 100 and end 120. A length below 6 gives end
        // < at, which fits() also rejects.
        end = uint32_t(std::min<uint64_t>(uint64_t(header) + length, scene.dataSize));
    }
    return {d, at, end};
}

// The walk over the chunk tree: one handler per chunk id of the vocabulary that does more than
// walk its payload as a sequence of sub-chunks.
struct ChunkWalk {
    using Handler = void (*)(Scene3D& s, int32_t end, int depth);
    struct Row {
        uint16_t id;
        const char* name;
        Handler handler; // null: walked as a container
    };
    static const Row table[48];

    // A linear search of the 48 rows. An id not in the table gives null, and the walk then skips
    // that chunk whole.
    static const Row* find(uint16_t id) {
        for (const Row& row : table)
            if (row.id == id) return &row;
        return nullptr;
    }

    // Reads the chunks from the cursor up to end. A header that does not fit the loaded bytes
    // ends this level as a zero length does.
    static void walk(Scene3D& s, int32_t end, int depth) {
        // Every container level recurses, so this limit bounds the stack whatever the nesting in
        // the data.
        if (depth > MaxChunkDepth)
            fail3ds("Chunks nested deeper than %d levels at byte %d.", MaxChunkDepth, s.cursor);
        // The cursor is int32; the loaders refuse data above INT32_MAX bytes so every position
        // fits.
        while (s.cursor < end && s.cursor >= 0) {
            int64_t header = s.cursor;
            if (header + chunk3ds::HeaderSize > s.dataSize) return;
            ChunkReader r = {s.data.data(), uint32_t(header), s.dataSize};
            uint16_t id = r.u16();
            uint32_t length = r.u32();
            s.cursor = int32_t(header + chunk3ds::HeaderSize);
            // A zero length would never advance the cursor, so the level stops there.
            if (length == 0) return;
            // The chunk end is clamped to the data size, so handlers never read past the loaded
            // bytes.
            int32_t chunkEnd = int32_t(std::min<int64_t>(header + length, s.dataSize));
            if (const Row* row = find(id)) {
                if (row->handler)
                    row->handler(s, chunkEnd, depth);
                else
                    walk(s, chunkEnd, depth + 1);
            }
            // The next sibling starts at header + length whatever the handler consumed. A chunk
            // shorter than its own header still moves the cursor forward by its length.
            s.cursor = chunkEnd;
        }
    }

    static ChunkReader here(const Scene3D& s, int32_t end) {
        // The end is raised to the cursor when a chunk is shorter than what was already read, so
        // the reader is empty instead of having pos past end.
        return {s.data.data(), uint32_t(s.cursor), uint32_t(std::max(end, s.cursor))};
    }

    // Copies the NUL-terminated string at the cursor into a field of `size` bytes (longer
    // names are cut) and moves the cursor past the NUL. No NUL before the chunk's end is fatal.
    static void readName(Scene3D& s, int32_t end, char* field, int size, const char* what) {
        const uint8_t* begin = s.data.data() + s.cursor;
        const uint8_t* stop = s.data.data() + std::max(end, s.cursor);
        // Example: bytes "Box01" then NUL give n = 5, with the cursor left on the byte after the
        // NUL. A name longer than size − 1 is cut, but the cursor still skips all of it.
        const uint8_t* nul = std::find(begin, stop, uint8_t(0));
        if (nul == stop) fail3ds("%s without terminator at byte %d.", what, s.cursor);
        size_t n = std::min<size_t>(size_t(nul - begin), size_t(size - 1));
        std::memcpy(field, begin, n);
        field[n] = 0;
        s.cursor = int32_t(nul - s.data.data()) + 1;
    }

    static ObjectEntry* current(Scene3D& s) {
        // objectCount is -1 until the first entry, so data chunks before any tri-mesh, light or
        // camera are ignored.
        return s.objectCount >= 0 ? &s.objects[size_t(s.objectCount)] : nullptr;
    }
    static Material* lastMaterial(Scene3D& s) {
        // materialCount counts materials, so the last one sits at materialCount − 1.
        return s.materialCount > 0 ? &s.materials[size_t(s.materialCount - 1)] : nullptr;
    }
    static ObjectEntry* target(Scene3D& s) {
        return s.trackTarget >= 0 ? &s.objects[size_t(s.trackTarget)] : nullptr;
    }

    static void newEntry(Scene3D& s, ObjectKind kind) {
        // The new index, objectCount + 1, must stay below MaxObjects.
        if (s.objectCount + 1 >= MaxObjects)
            fail3ds("More than %d objects (\"%s\").", MaxObjects, s.currentName);
        ObjectEntry& e = s.objects[size_t(++s.objectCount)];
        e.kind = kind;
        // currentName was set by the enclosing object block, so the entry takes that block's name.
        std::memcpy(e.name, s.currentName, NameSize);
    }

    static void objectBlock(Scene3D& s, int32_t end, int depth) {
        // The name comes first in the payload; the sub-chunks begin right after its NUL.
        readName(s, end, s.currentName, NameSize, "Object name");
        walk(s, end, depth + 1);
    }
    static void triMesh(Scene3D& s, int32_t end, int depth) {
        // The entry is made before the sub-chunks are walked, so vertex, face, mapping and matrix
        // chunks attach to it through current().
        newEntry(s, ObjectKind::Mesh);
        walk(s, end, depth + 1);
    }
    // Lights and cameras get an entry, but their sub-chunks are not walked.
    static void light(Scene3D& s, int32_t, int) { newEntry(s, ObjectKind::Light); }
    static void camera(Scene3D& s, int32_t, int) { newEntry(s, ObjectKind::Camera); }

    static void vertexList(Scene3D& s, int32_t, int) {
        // Stores the payload position; payloadAt later recovers the chunk's end from the header
        // just before it.
        if (ObjectEntry* e = current(s)) e->vertexListAt = uint32_t(s.cursor);
    }
    static void mappingsList(Scene3D& s, int32_t, int) {
        if (ObjectEntry* e = current(s)) e->mappingListAt = uint32_t(s.cursor);
    }
    static void matrix(Scene3D& s, int32_t, int) {
        if (ObjectEntry* e = current(s)) e->matrixAt = uint32_t(s.cursor);
    }

    // The face records are skipped; the face material chunks follow them.
    static void faceList(Scene3D& s, int32_t end, int depth) {
        ObjectEntry* e = current(s);
        if (!e) return;
        e->faceListAt = uint32_t(s.cursor);
        ChunkReader r = here(s, end);
        if (!r.fits(2)) fail3ds("Face list runs past its chunk (Object \"%s\").", e->name);
        uint16_t count = r.u16();
        if (!r.fits(8 * uint64_t(count)))
            fail3ds("Face list of %u faces runs past its chunk (Object \"%s\").", unsigned(count),
                    e->name);
        // Example: count 10 moves the cursor 80 bytes past the count, onto the face list's
        // sub-chunks.
        s.cursor = int32_t(r.pos + 8 * uint32_t(count));
        walk(s, end, depth + 1);
    }

    static void faceMaterial(Scene3D& s, int32_t end, int) {
        ObjectEntry* e = current(s);
        if (!e) return;
        char name[NameSize];
        readName(s, end, name, NameSize, "Face material name");
        FaceMaterialGroup group;
        // findMaterial fails on an unknown name, so each material must be defined before the faces
        // that use it.
        group.materialIndex = uint16_t(s.findMaterial(name));
        ChunkReader r = here(s, end);
        if (!r.fits(2)) fail3ds("Face material runs past its chunk (Object \"%s\").", e->name);
        uint16_t count = r.u16();
        if (!r.fits(2 * uint64_t(count)))
            fail3ds("Face material \"%s\" lists %u faces beyond its chunk (Object \"%s\").", name,
                    unsigned(count), e->name);
        group.faces.resize(count);
        for (uint16_t& face : group.faces)
            face = r.u16();
        s.cursor = int32_t(r.pos);
        e->faceMaterials.push_back(std::move(group));
    }

    static void material(Scene3D& s, int32_t end, int depth) {
        if (s.materialCount >= MaxMaterials) fail3ds("More than %d materials.", MaxMaterials);
        Material& m = s.materials[size_t(s.materialCount)];
        m = Material{};
        // The index is the slot number. materialCount is raised before the walk so that the name,
        // map file and flag chunks reach this material through lastMaterial().
        m.index = uint16_t(s.materialCount++);
        walk(s, end, depth + 1);
    }
    static void materialName(Scene3D& s, int32_t end, int) {
        if (Material* m = lastMaterial(s)) readName(s, end, m->name, NameSize, "Material name");
    }
    static void mapFilename(Scene3D& s, int32_t end, int) {
        if (Material* m = lastMaterial(s))
            readName(s, end, m->mapFile, MapFileSize, "Map file name");
    }
    static void transparent(Scene3D& s, int32_t, int) {
        if (Material* m = lastMaterial(s)) m->transparent = 1;
    }
    static void twoSided(Scene3D& s, int32_t, int) {
        if (Material* m = lastMaterial(s)) m->twoSided = 1;
    }

    static void trackNode(Scene3D& s, uint16_t kind, int32_t end, int depth) {
        // trackKind tells the later name and key chunks which kind of node they belong to.
        s.trackKind = kind;
        walk(s, end, depth + 1);
    }
    static void trackInfo(Scene3D& s, int32_t end, int depth) {
        trackNode(s, chunk3ds::TrackInfo, end, depth);
    }
    static void cameraTrack(Scene3D& s, int32_t end, int depth) {
        trackNode(s, chunk3ds::CameraTrack, end, depth);
    }
    static void cameraTargetTrack(Scene3D& s, int32_t end, int depth) {
        trackNode(s, chunk3ds::CameraTargetTrack, end, depth);
    }
    static void pointlightTrack(Scene3D& s, int32_t end, int depth) {
        trackNode(s, chunk3ds::PointlightTrack, end, depth);
    }

    static void frames(Scene3D& s, int32_t end, int) {
        ChunkReader r = here(s, end);
        if (!r.fits(8)) fail3ds("Frames chunk runs past its end at byte %d.", s.cursor);
        // The Frames payload holds the start frame, then the end frame, both u32; only the end
        // frame, cut to 16 bits, is kept as frameCount.
        r.u32(); // the start frame
        s.frameCount = uint16_t(r.u32());
    }

    static void trackObjName(Scene3D& s, int32_t end, int) {
        char name[NameSize];
        readName(s, end, name, NameSize, "Keyframer node name");
        if (std::strcmp(name, "$AMBIENT$") == 0) return;
        int32_t found = -1;
        // During the walk objectCount is the last index, so ≤ includes the entry being filled.
        // Names match case-insensitively, and the first match wins.
        for (int32_t i = 0; i <= s.objectCount; ++i) {
            if (sameName(s.objects[size_t(i)].name, name)) {
                found = i;
                break;
            }
        }
        // The range TrackInfo to PointlightTrack covers object, camera, camera target and point
        // light nodes. Any other node kind leaves no target, so its key chunks are ignored.
        bool trackNodeKind =
            s.trackKind >= chunk3ds::TrackInfo && s.trackKind <= chunk3ds::PointlightTrack;
        s.trackTarget = trackNodeKind ? found : -1;
    }

    static void pivotPoint(Scene3D& s, int32_t, int) {
        ObjectEntry* e = target(s);
        // A pivot is kept only for object nodes.
        if (e && s.trackKind == chunk3ds::TrackInfo) e->pivotAt = uint32_t(s.cursor);
    }
    static void positionKeys(Scene3D& s, int32_t, int) {
        ObjectEntry* e = target(s);
        if (!e) return;
        // Position keys of a camera target node go to the target track; those of object, camera
        // and point light nodes go to the position track.
        if (s.trackKind == chunk3ds::CameraTargetTrack)
            e->targetTrackAt = uint32_t(s.cursor);
        else if (s.trackKind == chunk3ds::TrackInfo || s.trackKind == chunk3ds::CameraTrack ||
                 s.trackKind == chunk3ds::PointlightTrack)
            e->positionTrackAt = uint32_t(s.cursor);
    }
    static void rotationKeys(Scene3D& s, int32_t, int) {
        if (ObjectEntry* e = target(s)) e->rotationTrackAt = uint32_t(s.cursor);
    }
    static void scaleKeys(Scene3D& s, int32_t, int) {
        if (ObjectEntry* e = target(s)) e->scaleTrackAt = uint32_t(s.cursor);
    }
    static void rollTrack(Scene3D& s, int32_t, int) {
        if (ObjectEntry* e = target(s)) e->rollTrackAt = uint32_t(s.cursor);
    }
};

// The vocabulary of the format, in the order the walk searches it.
const ChunkWalk::Row ChunkWalk::table[48] = {
    {chunk3ds::RgbFloat, "RGB float", nullptr},
    {chunk3ds::RgbByte, "RGB byte", nullptr},
    {chunk3ds::Project, "Project", nullptr},
    {chunk3ds::MaterialLibrary, "Material Library", nullptr},
    {chunk3ds::Main, "Main", nullptr},
    {chunk3ds::ObjectMesh, "Object Mesh", nullptr},
    {chunk3ds::BackgroundColor, "Background color", nullptr},
    {chunk3ds::AmbientColor, "Ambient color", nullptr},
    {chunk3ds::ObjectBlock, "Object Block", objectBlock},
    {chunk3ds::TriMesh, "Tri-Mesh", triMesh},
    {chunk3ds::VertexList, "Vertex list", vertexList},
    {chunk3ds::FaceList, "Face list", faceList},
    {chunk3ds::FaceMaterial, "Face material", faceMaterial},
    {chunk3ds::MappingsList, "Mappings list", mappingsList},
    {chunk3ds::Smoothings, "Smoothings", nullptr},
    {chunk3ds::Matrix, "Matrix", matrix},
    {chunk3ds::Light, "Light", light},
    {chunk3ds::Spotlight, "Spotlight", nullptr},
    {chunk3ds::Camera, "Camera", camera},
    {chunk3ds::Hierarchy, "Hierarchy", nullptr},
    {chunk3ds::ViewportInfo, "Viewport info", nullptr},
    {chunk3ds::Material, "Material", material},
    {chunk3ds::MaterialName, "Material name", materialName},
    {chunk3ds::MaterialAmbientColor, "Ambient color", nullptr},
    {chunk3ds::DiffuseColor, "Diffuse color", nullptr},
    {chunk3ds::SpecularColor, "Specular color", nullptr},
    {chunk3ds::TextureMap, "Texture map", nullptr},
    {chunk3ds::BumpMap, "Bump map", nullptr},
    {chunk3ds::MapFilename, "Map filename", mapFilename},
    {chunk3ds::KeyframerData, "Keyframer data", nullptr},
    {chunk3ds::TransparentMat, "Transparent mat", transparent},
    {chunk3ds::TwoSidedMat, "Two sided mat", twoSided},
    {chunk3ds::AmbientKey, "Ambient key", nullptr},
    {chunk3ds::TrackInfo, "Track info", trackInfo},
    {chunk3ds::Frames, "Frames", frames},
    {chunk3ds::TrackObjName, "Track Obj. Name", trackObjName},
    {chunk3ds::PivotPoint, "Pivot point", pivotPoint},
    {chunk3ds::PositionKeys, "Position keys", positionKeys},
    {chunk3ds::RotationKeys, "Rotation keys", rotationKeys},
    {chunk3ds::ScaleKeys, "Scale keys", scaleKeys},
    {chunk3ds::ObjectNumber, "Object number", nullptr},
    {chunk3ds::CameraTrack, "Camera track", cameraTrack},
    {chunk3ds::CameraTargetTrack, "Camera target track", cameraTargetTrack},
    {chunk3ds::PointlightTrack, "Pointlight track", pointlightTrack},
    {chunk3ds::PointlightTargetTrack, "Pointlight target track", nullptr},
    {chunk3ds::SpotlightTrack, "Spotlight track", nullptr},
    {chunk3ds::FovTrack, "FOV track", nullptr},
    {chunk3ds::RollTrack, "Roll track", rollTrack},
};

const char* chunkName(uint16_t id) {
    const ChunkWalk::Row* row = ChunkWalk::find(id);
    return row ? row->name : nullptr;
}

void Scene3D::loadFile(const char* path, uint32_t offset, uint32_t size) {
    // Clears everything a previous load left, including the walk's context.
    unload();
    FILE* f = openFile(path, "rb");
    if (size == 0) {
        int32_t length = fileLength(f);
        // Size 0 means the rest of the file after offset: length 1000 and offset 200 give 800, and
        // an offset at or past the end gives 0.
        size = uint32_t(length) > offset ? uint32_t(length) - offset : 0;
    }
    // The walk keeps positions in int32, so larger data is refused.
    if (size > uint32_t(INT32_MAX)) fail3ds("File of %u bytes is too large.", size);
    data.resize(size);
    seekFile(f, long(offset), 0);
    readBlock(data.data(), 1, size, f);
    closeFile(f);
    walkLoaded();
}

void Scene3D::loadMemory(const uint8_t* bytes, uint32_t size) {
    unload();
    if (size > uint32_t(INT32_MAX)) fail3ds("File of %u bytes is too large.", size);
    data.assign(bytes, bytes + size);
    walkLoaded();
}

void Scene3D::walkLoaded() {
    dataSize = uint32_t(data.size());
    // The tables are sized to their maxima before the walk, which fills them by index.
    objects.resize(MaxObjects);
    materials.resize(MaxMaterials);
    textureGroups.resize(MaxTextureGroups);
    cursor = 0;
    ChunkWalk::walk(*this, int32_t(dataSize), 0);
    // Turns the last index into a count: -1 with no entries becomes 0.
    objectCount += 1;

    // Texture groups in the order of the first material naming each file.
    for (int32_t m = 0; m < materialCount; ++m) {
        const char* file = materials[size_t(m)].mapFile;
        int32_t g = 0;
        // Example: materials 0 "A.TGA", 1 "b.tga" and 2 "a.tga" give group 0 "A.TGA" with {0, 2}
        // and group 1 "b.tga" with {1}.
        while (g < textureGroupCount && !sameName(textureGroups[size_t(g)].mapFile, file))
            ++g;
        if (g == textureGroupCount) {
            std::memcpy(textureGroups[size_t(g)].mapFile, file, MapFileSize);
            ++textureGroupCount;
        }
        textureGroups[size_t(g)].materials.push_back(uint16_t(m));
    }

    // Clears the walk context so nothing from the file's last chunks carries over to later reads.
    trackKind = 0;
    currentName[0] = 0;
    trackTarget = -1;
    cursor = 0;
}

void Scene3D::unload() {
    objects = {};
    materials = {};
    textureGroups = {};
    data = {};
    // -1 marks that no entry exists yet, for the walk's current().
    objectCount = -1;
    trackTarget = -1;
    materialCount = textureGroupCount = 0;
    lastCount = 0;
    cursor = 0;
    dataSize = 0;
    frameCount = trackKind = 0;
    currentName[0] = 0;
}

const ObjectEntry& Scene3D::entry(int32_t i) const {
    // After a load, valid indices run from 0 to objectCount − 1.
    if (i < 0 || i >= objectCount) fail3ds("Object %d not found.", i);
    return objects[size_t(i)];
}

int32_t Scene3D::findObject(const char* name) const {
    // When names repeat, the first case-insensitive match wins.
    for (int32_t i = 0; i < objectCount; ++i)
        if (sameName(objects[size_t(i)].name, name)) return i;
    fail3ds("Object \"%s\" not found.", name);
}

int32_t Scene3D::findMaterial(const char* name) const {
    for (int32_t i = 0; i < materialCount; ++i)
        if (sameName(materials[size_t(i)].name, name)) return i;
    fail3ds("Material \"%s\" not found.", name);
}

uint16_t Scene3D::materialIndexOf(const char* name) const {
    // Returns the index the material handler stored, which is the material's slot.
    return materials[size_t(findMaterial(name))].index;
}

ObjectKind Scene3D::objectKind(int32_t i) const {
    return entry(i).kind;
}

const char* Scene3D::textureGroupName(int32_t g) const {
    if (g < 0 || g >= textureGroupCount) fail3ds("Texture group %d not found.", g);
    return textureGroups[size_t(g)].mapFile;
}

uint16_t Scene3D::textureGroupSize(int32_t g) const {
    if (g < 0 || g >= textureGroupCount) fail3ds("Texture group %d not found.", g);
    return uint16_t(textureGroups[size_t(g)].materials.size());
}

uint16_t Scene3D::textureGroupMaterial(int32_t g, int32_t n) const {
    // Both the group and the material number within it are range-checked.
    if (g < 0 || g >= textureGroupCount || n < 0 ||
        size_t(n) >= textureGroups[size_t(g)].materials.size())
        fail3ds("Get Texture Material ID (Indexs out of range).");
    return textureGroups[size_t(g)].materials[size_t(n)];
}
