/*
 * Renders preview PNGs of the 3DS models in an asset directory with the show's own renderer.
 * loadModelView reads the meshes, the first camera that has all three tracks, and the materials'
 * textures. setUpModelTarget creates the render list and binds a 320x200 target over a colour
 * buffer the caller owns. drawModelFrame then fills that buffer for one frame, and writeFrame
 * widens the indices through the texture palette into RGB. previewModels saves the global
 * rasterState before drawing and restores it afterwards, so nothing the previews change in it
 * outlasts the call.
 */
#include "forge/preview/model_preview.h"

#include "assets/bitmap.h"
#include "assets/gif.h"
#include "assets/palette.h"
#include "assets/png_writer.h"
#include "render/render_list.h"
#include "render/render_target.h"
#include "scene3d/mesh.h"
#include "scene3d/scene3d.h"
#include "scene3d/track.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace forge {

namespace {

namespace fs = std::filesystem;

constexpr int W = 320, H = 200;
constexpr float kFocal = 500.0f, kNear = 1.0f, kFar = 100000.0f;
// The same track mode is used for mesh and camera tracks, so both are read the same way.
constexpr uint32_t kModes = TrackMode::Hold;

// Each char is cast to unsigned char first, because std::tolower on a negative char value is
// undefined.
std::string lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The file of the asset directory whose name matches, ignoring case; empty if none.
std::string findFile(const std::string& dir, const std::string& name) {
    // The error_code overload makes a missing or unreadable directory an empty iteration instead
    // of an exception, so the result is empty. The first match in directory order wins.
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
        if (lower(e.path().filename().string()) == lower(name)) return e.path().string();
    return {};
}

// Nearest-neighbour sampling, with the product taken before the division. A 64-wide map reads
// column x × 64 / 256 = x / 4, so each source pixel is repeated four times.
std::vector<uint8_t> resample256(const BitMap& b) {
    std::vector<uint8_t> out(65536);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            out[y * 256 + x] = b.pixels[(y * b.height / 256) * b.width + x * b.width / 256];
    return out;
}

// 252 = 6 × 7 × 6 entries: i / 42 picks red 0..5, i / 6 % 7 picks green 0..6, and i % 6 picks blue
// 0..5, each scaled to 0..63. For i = 251 that is 5, 6, 5, which gives 63, 63, 63. Entries
// 252..255 keep what the palette already held.
void colourCube(uint8_t* palette) {
    for (int i = 0; i < 252; ++i) {
        palette[3 * i] = uint8_t((i / 42) * 63 / 5);
        palette[3 * i + 1] = uint8_t((i / 6 % 7) * 63 / 6);
        palette[3 * i + 2] = uint8_t((i % 6) * 63 / 5);
    }
}

// maps and slotOf are parallel lists: slotOf[k] is the material index of maps[k]. Only the first
// kTextureSlots materials can get a texture. The freeBitMap deleter frees every loaded map on
// return.
ModelTextures loadTextures(const Scene3D& scene, const std::string& dir) {
    ModelTextures t;
    std::vector<std::unique_ptr<BitMap, void (*)(BitMap*)>> maps;
    std::vector<int> slotOf;
    for (int m = 0; m < std::min<int>(scene.materialCount, kTextureSlots); ++m) {
        const std::string path = findFile(dir, scene.materials[m].mapFile);
        // A material with an empty map name or no matching file keeps an empty slot, which the
        // checker fills below.
        if (scene.materials[m].mapFile[0] == 0 || path.empty()) continue;
        BitMap* b = loadGif(path.c_str(), 0);
        // A failed or zero-sized load is dropped, and its slot is also left for the checker.
        if (!b || b->width == 0 || b->height == 0) {
            freeBitMap(b);
            continue;
        }
        maps.emplace_back(b, freeBitMap);
        slotOf.push_back(m);
    }
    // The palette is shared only when at least one texture loaded and every loaded palette matches
    // the first byte for byte. With no textures at all, the colour cube is used.
    bool shared = !maps.empty();
    for (const auto& b : maps)
        shared = shared && std::memcmp(b->palette, maps[0]->palette, 768) == 0;
    if (shared) {
        std::memcpy(t.palette, maps[0]->palette, 768);
    } else {
        colourCube(t.palette);
    }
    for (size_t k = 0; k < maps.size(); ++k) {
        std::vector<uint8_t> pixels = resample256(*maps[k]);
        // Each of the 256 source colours is matched once to its nearest cube entry, and every
        // pixel then goes through that table. So 65536 pixels cost 256 searches.
        if (!shared) {
            int map[256];
            for (int c = 0; c < 256; ++c) {
                const uint8_t* p = maps[k]->palette + 3 * c;
                map[c] = nearestColour(p[0], p[1], p[2], t.palette, 252, -1);
            }
            for (uint8_t& p : pixels)
                p = uint8_t(map[p]);
        }
        t.slots[slotOf[k]] = std::move(pixels);
    }
    // A grey checker for materials without a texture, in whatever palette is in use.
    const uint8_t light = uint8_t(nearestColour(44, 44, 46, t.palette, 256, -1));
    const uint8_t dark = uint8_t(nearestColour(26, 26, 30, t.palette, 256, -1));
    for (std::vector<uint8_t>& s : t.slots)
        if (s.empty()) {
            s.resize(65536);
            for (int i = 0; i < 65536; ++i)
                s[i] = ((i >> 5) ^ (i >> 13)) & 1 ? light : dark;
        }
    return t;
}

// The meshes of the model, read as the scenes read them; a mesh without its three tracks is
// read in scene space.
std::vector<std::unique_ptr<MeshObject>> loadMeshes(Scene3D& scene) {
    std::vector<std::unique_ptr<MeshObject>> meshes;
    for (int32_t i = 0; i <= scene.objectCount; ++i) {
        const ObjectEntry& e = scene.objects[i];
        // Entries that are not meshes, or that lack a vertex or face list, are skipped.
        if (e.kind != ObjectKind::Mesh || !e.vertexListAt || !e.faceListAt) continue;
        auto mesh = std::make_unique<MeshObject>();
        // With every track and a mapping list, prepareMesh reads the mesh the way the scenes do.
        // Otherwise the raw scene-space data is read with 28-byte face data, and the bounding box
        // is computed here.
        if (e.positionTrackAt && e.rotationTrackAt && e.scaleTrackAt && e.mappingListAt) {
            prepareMesh(scene, i, *mesh);
        } else {
            mesh->vertices = scene.readVertices(i, VertexFlags::SceneSpace);
            // lastCount belongs to the latest read, so each count is taken right after its own
            // read, before the next read replaces it.
            mesh->vertexCount = scene.lastCount;
            mesh->faces = scene.readFaces(i);
            mesh->faceCount = scene.lastCount;
            if (e.mappingListAt) {
                mesh->faceData = scene.readMapping(i, 28, MaterialFromGroups);
                mesh->faceDataSize = 28;
            } else {
                allocFaceData(*mesh, 28);
            }
            boundingBox(mesh->vertexCount, mesh->vertices, mesh->boxMin, mesh->boxMax);
        }
        meshes.push_back(std::move(mesh));
    }
    return meshes;
}

Matrix34 objectMatrix(const MeshObject& m, int frame) {
    // A mesh that is not animated keeps its vertices as read.
    if (!m.animated) return identityMatrix();
    return objectMatrixAt(frame, m.positionTrack, m.rotationTrack, m.scaleTrack, kModes);
}

// A view from above and in front of the scene-space box of every mesh, taking all of it in.
Matrix34 defaultView(const std::vector<std::unique_ptr<MeshObject>>& meshes) {
    // lo and hi start inverted so the first point sets both. If no mesh has a vertex, they stay
    // inverted and the identity view is returned.
    Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const auto& m : meshes) {
        const Matrix34 o = objectMatrix(*m, 0);
        for (uint32_t i = 0; i < m->vertexCount; ++i) {
            const Vector3 p = transformPoint(o, m->vertices[i]);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
    }
    if (lo.x > hi.x) return identityMatrix();
    const Vector3 centre = 0.5f * (lo + hi);
    // The radius is half the box diagonal, at least 1. A box from (0,0,0) to (100,0,0) gives
    // centre (50,0,0), radius 50 and eye (72.5, 30, -110).
    const float radius = std::max(0.5f * length(hi - lo), 1.0f);
    const Vector3 eye = centre + Vector3{0.45f * radius, 0.6f * radius, -2.2f * radius};
    return lookAt(eye, centre, 0.0f);
}

// One frame: every mesh through the renderer, written as a PNG.
bool writeFrame(const ModelView& model, int frame, RenderList& list, RenderTarget& target,
                const std::string& path) {
    // The background is the palette entry nearest a near-black. It is looked up in the model's own
    // palette, and the whole colour buffer is filled with it before the draw.
    const uint8_t background = uint8_t(nearestColour(4, 5, 9, model.textures.palette, 256, -1));
    std::fill(target.colour, target.colour + target.pixelCount, background);
    drawModelFrame(model, frame, list, target);
    std::vector<uint32_t> rgb(size_t(target.pixelCount));
    for (size_t i = 0; i < rgb.size(); ++i) {
        const uint8_t* c = model.textures.palette + 3 * target.colour[i];
        // The same widening as the picture previews: the shifts by 18, 10 and 2 put each 6-bit
        // component, times 4, into its own byte.
        rgb[i] = (uint32_t(c[0]) << 18) | (uint32_t(c[1]) << 10) | (uint32_t(c[2]) << 2);
    }
    return writePng(path, rgb.data(), target.width, target.height);
}

bool previewModel(const std::string& file, const std::string& assetDir,
                  const std::string& previewDir, std::string& error) {
    ModelView model;
    loadModelView(file, assetDir, model);
    RenderList list;
    RenderTarget target;
    // The target draws into this buffer, which lives until the function returns.
    std::vector<uint8_t> colour(W * H);
    setUpModelTarget(model, list, target, colour.data());
    const std::string name = fs::path(file).filename().string();
    // With a camera, frame k is k × endFrame / 7 in integer division. For example, endFrame 700
    // gives 0, 100, ..., 700, so the last frame is endFrame itself.
    const int frames = model.hasCamera() ? 8 : 1;
    for (int k = 0; k < frames; ++k) {
        const int frame = k * model.endFrame / 7;
        char suffix[16];
        // The frame is zero-padded to four digits, so frame 100 gives ".0100.png".
        std::snprintf(suffix, sizeof suffix, ".%04d.png", frame);
        const std::string path = (fs::path(previewDir) / (name + suffix)).string();
        if (!writeFrame(model, frame, list, target, path)) {
            error = "cannot write " + path;
            return false;
        }
    }
    target.releaseTarget();
    return true;
}

} // namespace

void loadModelView(const std::string& file, const std::string& assetDir, ModelView& model) {
    Scene3D scene;
    scene.loadFile(file.c_str(), 0, 0);
    model.meshes = loadMeshes(scene);
    // Each camera found fills all three tracks, which makes hasCamera true, so the loop stops at
    // the first camera that has all three.
    for (int32_t i = 0; i <= scene.objectCount && !model.hasCamera(); ++i) {
        const ObjectEntry& e = scene.objects[i];
        if (e.kind != ObjectKind::Camera) continue;
        if (!e.positionTrackAt || !e.targetTrackAt || !e.rollTrackAt) continue;
        model.cameraPosition.reset(scene.readTrack(i, TrackType::Position));
        model.cameraTarget.reset(scene.readTrack(i, TrackType::Target));
        model.cameraRoll.reset(scene.readTrack(i, TrackType::Roll));
    }
    model.textures = loadTextures(scene, assetDir);
    // frameCount sets the spacing of the preview frames.
    model.endFrame = scene.frameCount;
}

Matrix34 viewMatrixAt(const ModelView& model, int frame) {
    // Without a camera, the default view is recomputed from the meshes at frame 0 on every call.
    if (!model.hasCamera()) return defaultView(model.meshes);
    return cameraMatrixAt(frame, model.cameraPosition.get(), model.cameraTarget.get(),
                          model.cameraRoll.get(), kModes);
}

void setUpModelTarget(const ModelView& model, RenderList& list, RenderTarget& target,
                      uint8_t* colour) {
    list.create(1500000, 15000, 15000);
    // The frustum and the target use the same kNear and kFar constants.
    list.setFrustum(kFocal, kNear, kFar);
    target.initTarget(312.5f, 195.3125f, 160.0f, 100.0f, W, H, kNear, kFar, colour);
    target.allocDepth(W * H);
    // loadTextures fills every empty slot with the checker, so each slot handed over here holds
    // 65536 bytes.
    for (int s = 0; s < kTextureSlots; ++s)
        target.setTexture(s, model.textures.slots[s].data(), 256, 256, 264);
    target.bindTarget();
}

int32_t drawModelFrame(const ModelView& model, int frame, RenderList& list, RenderTarget& target) {
    const Matrix34 view = viewMatrixAt(model, frame);
    list.beginFrame();
    for (const auto& mesh : model.meshes) {
        // The camera set for each mesh is the view times that mesh's matrix at this frame. testBox
        // checks the mesh against it, so a mesh wholly outside is skipped before it is added.
        Matrix34 m = view; // read only while the mesh is added
        multiply(m, objectMatrix(*mesh, frame));
        list.setCamera(m);
        if (list.testBox(*mesh) == OutAll) continue;
        list.addMeshObject(*mesh, attributeWord(ModePerspectiveDepth, CullKeepPositive));
    }
    // Depth is cleared only after every mesh is in the list and just before drawing; 65536 / kFar
    // is 0.65536.
    target.clearDepth(65536.0f / kFar);
    target.renderFaces(list);
    return list.faceCount();
}

bool previewModels(const std::string& assetDir, const std::string& previewDir,
                   std::vector<std::string>& errors) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(assetDir, ec))
        if (lower(e.path().extension().string()) == ".3ds") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    const RasterState saved = rasterState;
    for (const std::string& f : files) {
        std::string error;
        // A model that fails is recorded and the rest are still drawn. The result is true only
        // when no model failed.
        if (!previewModel(f, assetDir, previewDir, error)) errors.push_back(error);
    }
    rasterState = saved;
    return errors.empty();
}

} // namespace forge
