/*
 * Loads, precomputes and draws the TunnelMo flight. load reads the palette and mix table that
 * precalc writes, the model with its textures and three camera tracks, and splits the meshes from
 * the water; start sets the view up on buffers[0]. Each frame, drawFrame builds the camera from
 * the tracks at the integer clock, addFaces fills the render list with one view matrix per mesh,
 * and the target renders it before buffers[0] is copied to ScreenBuffer8.
 */
#include "effects/tunnelmo/tunnelmo.h"

#include "assets/data_source.h"
#include "assets/files.h"
#include "assets/fixed_assets.h"
#include "assets/palette.h"
#include "assets/palette_tables.h"
#include "effects/common/model_textures.h"
#include "render/render_list.h"
#include "scene3d/track.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {
constexpr const char* kPaletteFile = "pal01.tun";
constexpr const char* kMixTableFile = "trans01.tun";
constexpr const char* kModelFile = "tunnel.3ds";
constexpr const char* kWaterName = "Aigua";
constexpr float kDepthPhase = 750.0f;
constexpr float kEndClock = 1250.0f;
constexpr int32_t kPrecalcColours = 7680;
constexpr uint32_t kFrameBytes = 320 * 200;

void loadModel(Scene3D& model) {
    model.loadFile(dataSource.pathFor(kModelFile), dataSource.offsetOf(kModelFile),
                   dataSource.sizeOf(kModelFile));
}
} // namespace

// Meshes beyond capacity are skipped without being counted, so the result never exceeds capacity.
// A second mesh named Aigua releases the first one's data and replaces it, so only the last in
// directory order is kept.
int32_t collectTunnelMeshes(Scene3D& model, MeshObject* meshes, int32_t capacity,
                            MeshObject& water) {
    int32_t count = 0;
    for (int32_t i = 0; i < model.objectCount; ++i) {
        const ObjectEntry& e = model.objects[size_t(i)];
        if (e.kind != ObjectKind::Mesh) continue;
        if (strcasecmp(e.name, kWaterName) != 0) {
            if (count < capacity) prepareMesh(model, i, meshes[count++]);
            continue;
        }
        // The water stays where the file puts it: scene space, no tracks.
        water.release();
        // Each count is taken from lastCount right after its own read call and before the next
        // read; the vertex and face counts depend on that pairing.
        water.vertices = model.readVertices(i, VertexFlags::SceneSpace);
        water.vertexCount = model.lastCount;
        water.faces = model.readFaces(i);
        water.faceCount = model.lastCount;
        water.faceDataSize = sizeof(FaceMapping);
        water.faceData = model.readMapping(i, sizeof(FaceMapping), MaterialFromGroups);
        boundingBox(water.vertexCount, water.vertices, water.boxMin, water.boxMax);
    }
    return count;
}

Matrix34 meshViewMatrix(const Matrix34& camera, const MeshObject& mesh, int32_t frame) {
    // A static mesh returns the camera unchanged; an animated one gets camera times its object
    // matrix at the frame, with Wrap so the parts loop when the clock runs past the file's end
    // frame.
    if (!mesh.animated) return camera;
    Matrix34 view = camera;
    multiply(view, objectMatrixAt(frame, mesh.positionTrack, mesh.rotationTrack, mesh.scaleTrack,
                                  TrackMode::Wrap));
    return view;
}

void TunnelMo::load() {
    palette = readPaletteAsset(kPaletteFile);
    buffers[kMixTable] = readTableAsset(kMixTableFile);
    loadModel(model);
    loadModelTextures(model, bitmaps, palette);
    cameraPosition = model.readTrack("Camera01", TrackType::Position);
    cameraTarget = model.readTrack("Camera01", TrackType::Target);
    cameraRoll = model.readTrack("Camera01", TrackType::Roll);
    meshCount = collectTunnelMeshes(model, meshes, kTunnelMeshes, water);
    // The depth buffer is made (zero-filled) here, not in start: the first frame faults no
    // page in.
    target.allocDepth(kFrameBytes);
}

// Makes the two files load reads: a palette of the model's colours reduced to 7680, and a
// 65536-byte table built at 0.5 over that palette. The model is loaded here and unloaded at the
// end.
void TunnelMo::precalc() {
    auto* out = static_cast<uint8_t*>(allocBlock(1, kPaletteBytes));
    auto* table = static_cast<uint8_t*>(allocBlock(1, 65536));
    loadModel(model);
    reduceModelPalette(model, kPrecalcColours, out);
    buildMixTable(0.5f, out, table);
    std::snprintf(nameBuffer, sizeof nameBuffer, "%s", kPaletteFile);
    writePalette(out, dataSource.pathFor(nameBuffer), 0);
    std::snprintf(nameBuffer, sizeof nameBuffer, "%s", kMixTableFile);
    writeTable(table, dataSource.pathFor(nameBuffer), 0);
    freeBlock(table);
    freeBlock(out);
    model.unload();
}

// Only the first start sees the model loaded: it binds the model's textures, keeps them and
// unloads the model, and every later start rebinds the kept set.
void TunnelMo::start() {
    initModelView(target, {focal, nearPlane, farPlane, scaleX, scaleY}, buffers[0]);
    bindBlendTable(buffers[kMixTable]);
    target.bindTarget();
    if (model.loaded()) {
        bindModelTextures(target, model, bitmaps);
        keptTextures.keep(target);
        model.unload();
    } else {
        keptTextures.bindAgain(target);
    }
}

void TunnelMo::addFaces(float t) {
    const int32_t f = int32_t(t);
    const bool depthPhase = t >= kDepthPhase;
    const uint32_t word = depthPhase ? attributeWord(ModePerspectiveDepth, CullKeepPositive)
                                     : attributeWord(ModePerspectiveFine, CullKeepPositive);
    renderList.beginFrame();
    renderList.setCamera(viewMatrix); // read at every add: one matrix per mesh
    for (int32_t i = 0; i < meshCount; ++i) {
        const MeshObject& m = meshes[i];
        // Assigned before testBox and addMesh, which read viewMatrix; every mesh uses the integer
        // frame, so at t = 812.6 animated meshes are placed at frame 812.
        viewMatrix = meshViewMatrix(camera, m, f);
        if (renderList.testBox(m) == OutAll) continue;
        renderList.setFaceAttributes(uintptr_t(m.faceData), m.faceDataSize);
        renderList.addMesh(m.faceCount, m.faces, m.vertexCount, m.vertices, word);
    }
    // At t = 749.9 the meshes are sorted far first and no water is added; from t = 750 they stay
    // unsorted and rely on the depth test.
    if (!depthPhase) {
        renderList.sortFaces(1); // far first
        return;
    }
    // Added last and not sorted: the water is drawn over whatever the depth test lets through.
    renderList.setCamera(camera);
    renderList.setFaceAttributes(uintptr_t(water.faceData), sizeof(FaceMapping));
    renderList.addMesh(water.faceCount, water.faces, water.vertexCount, water.vertices,
                       attributeWord(ModePerspectiveDepthBlend));
}

void TunnelMo::drawFrame() {
    const float t = ShowClock;
    // From clock 1250 on the scene only sets finished and renders nothing.
    if (t >= kEndClock) {
        finished = 1;
        return;
    }
    camera = cameraMatrixAt(int32_t(t), cameraPosition, cameraTarget, cameraRoll, TrackMode::Wrap);
    addFaces(t);
    // The painter's phase needs no depth buffer.
    if (t >= kDepthPhase) target.clearDepth(65536.0f / farPlane);
    target.renderFaces(renderList);
    std::memcpy(ScreenBuffer8, buffers[0], kFrameBytes);
}

void TunnelMo::release() {
    for (MeshObject& m : meshes)
        m.release();
    water.release();
    meshCount = 0;
    for (Track** track : {&cameraPosition, &cameraTarget, &cameraRoll}) {
        delete *track;
        *track = nullptr;
    }
    model.unload();
    target.releaseTarget();
}
