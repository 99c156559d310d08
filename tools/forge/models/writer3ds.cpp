/*
 * Turns a Model into 3DS chunks through ChunkWriter. writeModel first runs modelProblems and
 * refuses the model on any problem. It then nests a main chunk holding an object-mesh chunk
 * (materials, then one object block per mesh, light and camera) and a keyframer chunk with one
 * animation node per object. Positions, axes, pivots and key vectors are converted to the file's
 * axes by exchanging y and z, and mesh vertices are baked into scene space with sceneVertex.
 * Objects without keys get a single frame-0 key from their static values, and saveModel3ds saves
 * the bytes only when writeModel succeeds.
 */
#include "forge/models/writer3ds.h"

#include "scene3d/chunk_ids.h"

#include <algorithm>

namespace forge {

namespace {

namespace id = chunk3ds;

// File chunks the show's reader skips; other readers expect them.
constexpr uint16_t kVersion = 0x0002, kMeshVersion = 0x3D3E, kMasterScale = 0x0100,
                   kPercent = 0x0030, kKeyframerHeader = 0xB00A, kCurrentFrame = 0xB009;

// Limits that modelProblems enforces: names up to 24 bytes, map file names up to 12, and caps on
// the number of materials and on meshes, cameras and lights taken together.
constexpr size_t kMaxName = 24, kMaxMapFile = 12, kMaxMaterials = 256, kMaxObjects = 512;

// The file's axes: y and z exchanged.
Vec3 toFile(Vec3 v) {
    // (1, 2, 3) becomes (1, 3, 2); applying it twice restores the vector.
    return {v.x, v.z, v.y};
}

// Every position written through here is given in show coordinates and leaves in the file's.
void vec(ChunkWriter& w, Vec3 v) {
    const Vec3 f = toFile(v);
    w.f32(f.x);
    w.f32(f.y);
    w.f32(f.z);
}

// The show's reader walks an "RGB byte" chunk as if its three bytes were a chunk header. A red
// and green pair that spells a chunk id it acts on would be taken for that chunk, so such a
// green is moved up to the next byte that spells nothing (invisible in a material colour).
uint8_t safeGreen(uint8_t red, uint8_t green) {
    static constexpr uint8_t kHighBytes[] = {0x12, 0x21, 0x3D, 0x40, 0x41, 0x46, 0x47, 0x4D,
                                             0x4F, 0x70, 0xA0, 0xA2, 0xA3, 0xAF, 0xB0, 0xC2};
    auto spellsId = [&](uint8_t g) {
        return (g == 0 && (red == 0x10 || red == 0x11)) ||
               std::find(std::begin(kHighBytes), std::end(kHighBytes), g) != std::end(kHighBytes);
    };
    // Example: red 0x10 with green 0 becomes green 1; a green of 0x40 steps to 0x41, also listed,
    // and stops at 0x42.
    while (spellsId(green))
        ++green; // 0xC2 is the largest: this stops by 0xC3
    return green;
}

// The colour is a sub-chunk inside the named chunk; only green may change, so red and blue reach
// the file as given.
void colourChunk(ChunkWriter& w, uint16_t chunk, std::array<uint8_t, 3> rgb) {
    w.begin(chunk);
    w.begin(id::RgbByte);
    w.u8(rgb[0]);
    w.u8(safeGreen(rgb[0], rgb[1]));
    w.u8(rgb[2]);
    w.end();
    w.end();
}

void percentChunk(ChunkWriter& w, uint16_t value) {
    w.begin(kPercent);
    w.u16(value);
    w.end();
}

void material(ChunkWriter& w, const ModelMaterial& m) {
    w.begin(id::Material);
    w.begin(id::MaterialName);
    w.text(m.name);
    w.end();
    // Ambient is a third of diffuse per channel, rounded down: diffuse (200, 150, 90) gives (66,
    // 50, 30).
    const std::array<uint8_t, 3> ambient = {uint8_t(m.diffuse[0] / 3), uint8_t(m.diffuse[1] / 3),
                                            uint8_t(m.diffuse[2] / 3)};
    colourChunk(w, id::MaterialAmbientColor, ambient);
    colourChunk(w, id::DiffuseColor, m.diffuse);
    colourChunk(w, id::SpecularColor, {229, 229, 229});
    if (m.transparent) {
        w.begin(id::TransparentMat); // the transparency as a percentage
        percentChunk(w, 50);
        w.end();
    }
    if (m.twoSided) {
        // An empty chunk of length 6: its presence alone sets the flag.
        w.begin(id::TwoSidedMat);
        w.end();
    }
    // The map is written at full strength, then its file name; writeModel has already refused
    // names over 12 bytes.
    if (!m.mapFile.empty()) {
        w.begin(id::TextureMap);
        percentChunk(w, 100);
        w.begin(id::MapFilename);
        w.text(m.mapFile);
        w.end();
        w.end();
    }
    w.end();
}

void mesh(ChunkWriter& w, const ModelMesh& m, const std::vector<ModelMaterial>& materials) {
    w.begin(id::ObjectBlock);
    w.text(m.name);
    w.begin(id::TriMesh);
    w.begin(id::VertexList);
    // Counts are 16-bit; modelProblems caps vertices and faces at 65535, so these casts cannot
    // wrap.
    w.u16(uint16_t(m.vertices.size()));
    for (const Vec3& v : m.vertices)
        vec(w, sceneVertex(m, v));
    w.end();
    if (!m.mapping.empty()) {
        // UV pairs go out as given, not exchanged, one per vertex; modelProblems requires the
        // counts to match.
        w.begin(id::MappingsList);
        w.u16(uint16_t(m.mapping.size()));
        for (const Uv& t : m.mapping) {
            w.f32(t.u);
            w.f32(t.v);
        }
        w.end();
    }
    // The file's local axes X, Y, Z are the show's x, z, y axes (each exchanged as well).
    w.begin(id::Matrix);
    vec(w, m.axes[0]);
    vec(w, m.axes[2]);
    vec(w, m.axes[1]);
    // The origin is the matrix's fourth row.
    vec(w, m.origin);
    w.end();
    w.begin(id::FaceList);
    w.u16(uint16_t(m.faces.size()));
    std::vector<int> used; // materials in the order of their first face
    for (const ModelFace& f : m.faces) {
        w.u16(f.a);
        w.u16(f.b);
        w.u16(f.c);
        w.u16(f.flags);
        if (std::find(used.begin(), used.end(), f.material) == used.end())
            used.push_back(f.material);
    }
    // Each group is nested in the face list, which stays open until after this loop, so the face
    // list's length covers the groups. Example: face materials 2, 0, 2 give a group for material 2
    // with faces 0 and 2, then one for material 0 with face 1.
    for (int mat : used) {
        w.begin(id::FaceMaterial);
        // Groups name their material rather than index it; modelProblems has checked that every
        // face's index lies within materials.
        w.text(materials[size_t(mat)].name);
        std::vector<uint16_t> faces;
        for (size_t i = 0; i < m.faces.size(); ++i)
            if (m.faces[i].material == mat) faces.push_back(uint16_t(i));
        w.u16(uint16_t(faces.size()));
        for (uint16_t f : faces)
            w.u16(f);
        w.end();
    }
    w.end(); // face list
    w.end(); // tri-mesh
    w.end(); // object block
}

void light(ChunkWriter& w, const ModelLight& l) {
    w.begin(id::ObjectBlock);
    w.text(l.name);
    w.begin(id::Light);
    vec(w, l.position);
    w.begin(id::RgbFloat);
    // The colour floats go out as stored, with no clamping or conversion to bytes.
    for (float c : l.colour)
        w.f32(c);
    w.end();
    w.end();
    w.end();
}

void camera(ChunkWriter& w, const ModelCamera& c) {
    w.begin(id::ObjectBlock);
    w.text(c.name);
    w.begin(id::Camera);
    vec(w, c.position);
    vec(w, c.target);
    w.f32(0.0f); // bank
    // The lens also sets the FOV key written by cameraNodes.
    w.f32(c.lens);
    w.end();
    w.end();
}

// A track: flags 0 and eight unused bytes (all zero: the show's reader walks a "FOV track"
// as a container and must see a zero length there), the key count, the keys.
void trackHeader(ChunkWriter& w, size_t keys) {
    w.u16(0);
    w.u32(0);
    w.u32(0);
    w.u32(uint32_t(keys));
}

void keyHead(ChunkWriter& w, int frame, const Spline& s) {
    // Each key is a 32-bit frame, a 16-bit mask, then only the nonzero spline parameters, in
    // mask-bit order.
    w.u32(uint32_t(frame));
    const float params[5] = {s.tension, s.continuity, s.bias, s.easeTo, s.easeFrom};
    uint16_t flags = 0;
    // Bit i marks params[i]: tension 0.5 and easeFrom 1 with the rest zero give mask 0x11 followed
    // by two floats.
    for (int i = 0; i < 5; ++i)
        if (params[i] != 0.0f) flags |= uint16_t(1 << i);
    w.u16(flags);
    for (int i = 0; i < 5; ++i)
        if (params[i] != 0.0f) w.f32(params[i]);
}

// exchange defaults on, and every caller here leaves it on, so positions and scales both pass
// through toFile.
void vectorTrack(ChunkWriter& w, uint16_t chunk, const std::vector<VectorKey>& keys,
                 bool exchange = true) {
    w.begin(chunk);
    trackHeader(w, keys.size());
    for (const VectorKey& k : keys) {
        keyHead(w, k.frame, k.spline);
        const Vec3 v = exchange ? toFile(k.value) : k.value;
        w.f32(v.x);
        w.f32(v.y);
        w.f32(v.z);
    }
    w.end();
}

void rotationTrack(ChunkWriter& w, const std::vector<RotationKey>& keys) {
    w.begin(id::RotationKeys);
    trackHeader(w, keys.size());
    for (const RotationKey& k : keys) {
        keyHead(w, k.frame, k.spline);
        // The angle goes out as stored; only the axis is normalised and then exchanged.
        w.f32(k.angle);
        vec(w, normalised(k.axis));
    }
    w.end();
}

void realTrack(ChunkWriter& w, uint16_t chunk, const std::vector<RealKey>& keys) {
    w.begin(chunk);
    trackHeader(w, keys.size());
    for (const RealKey& k : keys) {
        keyHead(w, k.frame, k.spline);
        w.f32(k.value);
    }
    w.end();
}

void nodeHeader(ChunkWriter& w, const std::string& name) {
    w.begin(id::TrackObjName);
    w.text(name);
    w.u16(0);
    w.u16(0);
    w.u16(0xFFFF); // no parent
    w.end();
}

void meshNode(ChunkWriter& w, const ModelMesh& m) {
    w.begin(id::TrackInfo);
    nodeHeader(w, m.name);
    w.begin(id::PivotPoint);
    vec(w, m.pivot);
    w.end();
    // No position keys give one key at frame 0 holding the origin; the default rotation is angle 0
    // about y (the file's z after vec), and the default scale is 1 on each axis.
    vectorTrack(w, id::PositionKeys,
                m.position.empty() ? std::vector<VectorKey>{{0, m.origin, {}}} : m.position);
    rotationTrack(w, m.rotation.empty() ? std::vector<RotationKey>{{0, 0.0f, {0, 1, 0}, {}}}
                                        : m.rotation);
    // Scale is a factor per axis: exchanged like a position.
    vectorTrack(w, id::ScaleKeys,
                m.scale.empty() ? std::vector<VectorKey>{{0, {1, 1, 1}, {}}} : m.scale);
    w.end();
}

void cameraNodes(ChunkWriter& w, const ModelCamera& c) {
    w.begin(id::CameraTrack);
    nodeHeader(w, c.name);
    vectorTrack(w, id::PositionKeys,
                c.positionKeys.empty() ? std::vector<VectorKey>{{0, c.position, {}}}
                                       : c.positionKeys);
    // The FOV track always has exactly one key, derived from the lens and not animated: a lens of
    // 18 gives 2 × atan(1) × 57.29578 = 90.
    realTrack(w, id::FovTrack, {{0, 2.0f * std::atan(18.0f / c.lens) * 57.29578f, {}}});
    realTrack(w, id::RollTrack,
              c.rollKeys.empty() ? std::vector<RealKey>{{0, 0.0f, {}}} : c.rollKeys);
    w.end();
    w.begin(id::CameraTargetTrack); // the target node carries the camera's name
    nodeHeader(w, c.name);
    vectorTrack(w, id::PositionKeys,
                c.targetKeys.empty() ? std::vector<VectorKey>{{0, c.target, {}}} : c.targetKeys);
    w.end();
}

void lightNode(ChunkWriter& w, const ModelLight& l) {
    w.begin(id::PointlightTrack);
    nodeHeader(w, l.name);
    vectorTrack(w, id::PositionKeys,
                l.positionKeys.empty() ? std::vector<VectorKey>{{0, l.position, {}}}
                                       : l.positionKeys);
    w.end();
}

bool badName(const std::string& name, size_t most) {
    // Fails on empty, on longer than most bytes, or on a zero byte, which would end the name early
    // in the file's zero-terminated text.
    return name.empty() || name.size() > most || name.find('\0') != std::string::npos;
}

template <typename Key>
void checkKeys(const std::vector<Key>& keys, const std::string& what,
               std::vector<std::string>& problems) {
    for (size_t i = 0; i < keys.size(); ++i) {
        // Frames must lie in 0..65535 and rise strictly: frames 0, 10, 10 report key 2. One key
        // can add two lines.
        if (keys[i].frame < 0 || keys[i].frame > 65535)
            problems.push_back(what + ": key frame " + std::to_string(keys[i].frame));
        if (i > 0 && keys[i].frame <= keys[i - 1].frame)
            problems.push_back(what + ": key frames do not rise at key " + std::to_string(i));
    }
}

} // namespace

Vec3 sceneVertex(const ModelMesh& mesh, Vec3 local) {
    // The local point is shifted by the pivot, taken through the axes and moved by the origin: no
    // pivot, identity axes and origin (5, 0, 0) map (1, 2, 3) to (6, 2, 3).
    const Vec3 p = local + mesh.pivot;
    return mesh.axes[0] * p.x + mesh.axes[1] * p.y + mesh.axes[2] * p.z + mesh.origin;
}

std::vector<std::string> modelProblems(const Model& model) {
    std::vector<std::string> problems;
    // Every check runs, so all problems are collected instead of stopping at the first.
    if (model.materials.size() > kMaxMaterials) problems.push_back("more than 256 materials");
    if (model.meshes.size() + model.cameras.size() + model.lights.size() > kMaxObjects)
        problems.push_back("more than 512 objects");
    if (model.endFrame < 0 || model.endFrame > 65535) problems.push_back("end frame out of range");
    for (const ModelMaterial& m : model.materials) {
        if (badName(m.name, kMaxName)) problems.push_back("material name \"" + m.name + "\"");
        if (m.mapFile.size() > kMaxMapFile || m.mapFile.find('\0') != std::string::npos)
            problems.push_back("map file name \"" + m.mapFile + "\"");
    }
    std::vector<std::string> names;
    // names is shared by meshes, cameras and lights, so a camera named like a mesh counts as given
    // twice; one name can yield both a bad-name line and a duplicate line.
    auto object = [&](const std::string& name) {
        if (badName(name, kMaxName)) problems.push_back("object name \"" + name + "\"");
        if (std::find(names.begin(), names.end(), name) != names.end())
            problems.push_back("object name \"" + name + "\" given twice");
        names.push_back(name);
    };
    for (const ModelMesh& m : model.meshes) {
        object(m.name);
        if (m.vertices.size() > 65535 || m.faces.size() > 65535)
            problems.push_back(m.name + ": more than 65535 vertices or faces");
        // A mesh without mapping passes; one with mapping needs exactly one pair per vertex.
        if (!m.mapping.empty() && m.mapping.size() != m.vertices.size())
            problems.push_back(m.name + ": mapping count differs from the vertex count");
        for (const ModelFace& f : m.faces) {
            // The first bad face ends the scan, so a mesh reports at most one face problem; a mesh
            // with no vertices fails on any face.
            if (std::max({f.a, f.b, f.c}) >= m.vertices.size()) {
                problems.push_back(m.name + ": face index beyond the vertices");
                break;
            }
            if (f.material < 0 || size_t(f.material) >= model.materials.size()) {
                problems.push_back(m.name + ": face material out of range");
                break;
            }
        }
        if (m.rotation.size() == 2)
            problems.push_back(m.name + ": a rotation track of two keys (read as one)");
        checkKeys(m.position, m.name + " position", problems);
        checkKeys(m.rotation, m.name + " rotation", problems);
        checkKeys(m.scale, m.name + " scale", problems);
    }
    for (const ModelCamera& c : model.cameras) {
        object(c.name);
        checkKeys(c.positionKeys, c.name + " position", problems);
        checkKeys(c.targetKeys, c.name + " target", problems);
        checkKeys(c.rollKeys, c.name + " roll", problems);
    }
    for (const ModelLight& l : model.lights) {
        object(l.name);
        checkKeys(l.positionKeys, l.name + " position", problems);
    }
    return problems;
}

bool writeModel(const Model& model, ChunkWriter& w, std::string& error) {
    // The checks run before any byte is written, so a refused model leaves w untouched; only the
    // first problem reaches error.
    const std::vector<std::string> problems = modelProblems(model);
    if (!problems.empty()) {
        error = problems.front();
        return false;
    }
    // Main holds the object-mesh chunk and then the keyframer chunk, both closed by the two final
    // ends.
    w.begin(id::Main);
    w.begin(kVersion);
    w.u32(3);
    w.end();
    w.begin(id::ObjectMesh);
    w.begin(kMeshVersion);
    w.u32(3);
    w.end();
    for (const ModelMaterial& m : model.materials)
        material(w, m);
    w.begin(kMasterScale);
    w.f32(1.0f);
    w.end();
    for (const ModelMesh& m : model.meshes)
        mesh(w, m, model.materials);
    // Object blocks are ordered meshes, lights, cameras, while the keyframer nodes below are
    // ordered meshes, cameras, lights.
    for (const ModelLight& l : model.lights)
        light(w, l);
    for (const ModelCamera& c : model.cameras)
        camera(w, c);
    w.end();
    w.begin(id::KeyframerData);
    w.begin(kKeyframerHeader);
    // The header holds a 16-bit 5, an empty name (one zero byte) and the end frame.
    w.u16(5);
    w.text("");
    w.u32(uint32_t(model.endFrame));
    w.end();
    w.begin(id::Frames);
    w.u32(0);
    // modelProblems keeps endFrame within 0..65535, so the cast cannot wrap.
    w.u32(uint32_t(model.endFrame));
    w.end();
    w.begin(kCurrentFrame);
    w.u32(0);
    w.end();
    for (const ModelMesh& m : model.meshes)
        meshNode(w, m);
    for (const ModelCamera& c : model.cameras)
        cameraNodes(w, c);
    for (const ModelLight& l : model.lights)
        lightNode(w, l);
    w.end();
    w.end();
    return true;
}

bool saveModel3ds(const std::string& dir, const std::string& name, const Model& model,
                  std::string& error) {
    ChunkWriter w;
    if (!writeModel(model, w, error)) {
        // The file name prefixes the problem, such as the name followed by ": more than 512
        // objects".
        error = name + ": " + error;
        return false;
    }
    return saveModel(dir, name, w, error);
}

} // namespace forge
