/*
 * Runs the Esfera tunnel scene. precalc writes its palette and two 256x256 tables as asset files.
 * load reads them back with the texture and the 3DS meshes and camera tracks, and start sets up
 * the render target and two work buffers. drawFrame chooses one of three phases by the show clock.
 * castCylinder fills the grid that mapTexture and writeShadeLevels read, and the meshes render
 * into buffers[0]. composeFogAndLight then merges these through the shade and overlay tables into
 * buffers[1] and the screen. The ramp, meshes and camera tracks belong to the scene and are freed
 * in release.
 */
#include "effects/esfera/esfera.h"

#include "assets/data_source.h"
#include "assets/files.h"
#include "assets/fixed_assets.h"
#include "assets/gif.h"
#include "assets/palette.h"
#include "assets/palette_tables.h"
#include "core/random.h"
#include "effects/common/blend.h"
#include "effects/common/shade_table.h"
#include "effects/common/sized_picture.h"
#include "render/render_list.h"
#include "scene3d/track.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kPaletteFile = "pal01.esf";
constexpr const char* kOverlayFile = "trans01.esf";
constexpr const char* kShadeFile = "trans02.esf";
constexpr const char* kModelFile = "esfera.3ds";
constexpr const char* kTextureFile = "t3d03.gif";
constexpr const char* kPaletteSource = "t3d01.gif";
constexpr int kPixels = 320 * 200;

constexpr float kLightPhase = 600.0f, kSwellPhase = 650.0f, kEndClock = 900.0f;
constexpr float kRadius = 2500.0f;
constexpr float kAngleUnit = 0.02454369260617026f; // 2 pi / 256
constexpr float kAxisSpeed = 5120.0f;              // U0 per clock unit before 650
constexpr float kAxisStep = 1706.6666666666667f;   // U0 per frame from 650
constexpr uint32_t kMeshAttributes = attributeWord(ModeFlat, CullKeepPositive); // 0x1300000
constexpr int kFlashFrames = 20;

} // namespace

// k = 0 and 1 give Cel01 and Cel02. k = 11 gives Col010, since 10 is printed after the literal 0.
void esferaMeshName(int k, char* out, size_t size) {
    if (k < kEsferaShells)
        std::snprintf(out, size, "Cel0%d", k + 1);
    else
        std::snprintf(out, size, "Col0%d", k - 1);
}

void buildEsferaMeshes(Scene3D& model, MeshObject* meshes, const uint8_t* ramp,
                       const uint8_t* palette) {
    // The colour nearest to black is looked up once and shared by every column face.
    const uint8_t black = uint8_t(nearestColour(0, 0, 0, palette, 256, 256));
    char name[16];
    for (int k = 0; k < kEsferaMeshes; ++k) {
        MeshObject& m = meshes[k];
        // Meshes left from an earlier load are released before they are read again.
        m.release();
        esferaMeshName(k, name, sizeof name);
        m.vertices = model.readVertices(name, VertexFlags::SceneSpace);
        m.vertexCount = model.lastCount;
        m.faces = model.readFaces(name);
        m.faceCount = model.lastCount;
        // Four-byte face records are allocated before any face colour is set.
        allocFaceData(m, 4);
        if (k < kEsferaShells) {
            for (uint32_t f = 0; f < m.faceCount; ++f)
                setFaceColour(m, f, ramp[showRandom() & 255]);
            continue;
        }
        // Only the columns get a box, because renderMeshes tests just them against the frustum and
        // always draws both shells.
        boundingBox(m.vertexCount, m.vertices, m.boxMin, m.boxMax);
        for (uint32_t f = 0; f < m.faceCount; ++f)
            setFaceColour(m, f, black);
    }
}

void lightOverlay(const uint8_t* frame3d, const uint8_t* levels, const uint8_t* shade,
                  const uint8_t* overlay, uint8_t* tunnel) {
    for (int k = 0; k < kPixels; ++k) {
        // Inverting the level turns fog 255 into row 0, the nearly unchanged row, and fog 0 into
        // row 255, black. So the 3D pixel shows only where the fog is deep.
        const uint8_t light = shade[256 * (255 - levels[k]) + frame3d[k]];
        // The darkened 3D colour selects the overlay row, and the tunnel pixel selects the column.
        tunnel[k] = overlay[256 * light + tunnel[k]];
    }
}

void Esfera::precalc() {
    BitMap* source =
        loadGif(dataSource.pathFor(kPaletteSource), dataSource.offsetOf(kPaletteSource));
    // The picture's colours from black outwards.
    uint8_t* pal = nearestDistinctColours(0, 0, 0, source->palette, 256);
    // The palette and both tables are written as asset files, which load reads back.
    writePalette(pal, dataSource.pathFor(kPaletteFile), 0);
    auto* table = static_cast<uint8_t*>(allocBlock(1, kTableBytes));
    // One table buffer is reused: the overlay table is written out before the shade table
    // overwrites it.
    buildOverlayTable(pal, table, 0);
    writeTable(table, dataSource.pathFor(kOverlayFile), 0);
    buildShadeTable(pal, table);
    writeTable(table, dataSource.pathFor(kShadeFile), 0);
    freeBlock(table);
    freeBlock(pal);
    freeBitMap(source);
}

void Esfera::load() {
    palette = readPaletteAsset(kPaletteFile);
    buffers[kOverlayTable] = readTableAsset(kOverlayFile);
    buffers[kShadeTable] = readTableAsset(kShadeFile);
    // The mapper indexes the texture as 256 x 256: another size is refused here.
    bitmaps[0] = loadSizedPicture(kTextureFile, 256, 256);
    // The texture is remapped into the scene palette, so its indices mean the same colours as the
    // tables' indices.
    remapPixels(256, bitmaps[0]->palette, palette, bitmaps[0]->pixels, bitmaps[0]->size);
    ramp = uniqueGradientIndices(20, 10, 20, 63, 10, 10, palette, 256);
    model.loadFile(dataSource.pathFor(kModelFile), dataSource.offsetOf(kModelFile),
                   dataSource.sizeOf(kModelFile));
    cameraPosition = model.readTrack("Camera01", TrackType::Position);
    cameraTarget = model.readTrack("Camera01", TrackType::Target);
    cameraRoll = model.readTrack("Camera01", TrackType::Roll);
    buildEsferaMeshes(model, meshes, ramp, palette);
    // The model is unloaded once the meshes and tracks have been read out of it.
    model.unload();
}

void Esfera::start() {
    renderList.setYScale(1.312f);
    renderList.setFrustum(200.0f, 1.0f, 65536.0f);
    // The meshes render into buffers[0], which lightOverlay later reads as the 3D layer.
    target.initTarget(125.0f, 78.125f, 160, 100, 320, 200, 1.0f, 65536.0f, buffers[0]);
    bindBlendTable(buffers[kOverlayTable]);
    target.bindTarget();
    // A later start (a jump back, the run before Lletres' hand-over) reuses the first start's.
    for (int slot : {kTunnelImage, kShadeLevels}) {
        if (!buffers[slot]) buffers[slot] = static_cast<uint8_t*>(allocBlock(1, kPixels));
        // Both work buffers are cleared on every start, reused or not.
        std::memset(buffers[slot], 0, kPixels);
    }
    a1 = a2 = a3 = 0;
    u0 = 0;
    phi = 0;
    flashTrigger = lastTrigger = 0;
    // At -1, flash leaves the palette alone until a change of trigger sets the counter to 20.
    flashCounter = -1;
    // Only the first frame sees 565: the clock is not restarted, and the timer recomputes it
    // from the scene's start at its next tick.
    ShowClock = 565.0f;
}

void Esfera::animateEye(float t) {
    // The eye is computed from the angles of the previous call, so it lags the clock by one frame.
    // The first frame after start uses zero angles.
    eye.x = std::sin(a1 * kAngleUnit) * std::cos(a2 * kAngleUnit) * 1500.0f;
    eye.y = std::cos(a3 * kAngleUnit) * 1550.0f;
    a1 = 8.0f * t;
    a2 = 6.0f * t;
    a3 = -10.0f * t;
}

void Esfera::renderMeshes(const Matrix34& frame) {
    renderList.beginFrame();
    renderList.setCamera(frame);
    renderList.addMeshObject(meshes[0], kMeshAttributes);
    renderList.addMeshObject(meshes[1], kMeshAttributes);
    for (int k = kEsferaShells; k < kEsferaMeshes; ++k)
        if (renderList.testBox(meshes[k]) != OutAll)
            renderList.addMeshObject(meshes[k], kMeshAttributes);
    renderList.sortFaces(1); // far first
    target.renderFaces(renderList);
}

void Esfera::composeFogAndLight() {
    uint8_t* tunnel = buffers[kTunnelImage];
    uint8_t* levels = buffers[kShadeLevels];
    mapTexture(grid, bitmaps[0]->pixels, tunnel);
    writeShadeLevels(grid, levels);
    // The fog: level 255 is black. Then the 3D layer as light.
    blendThroughTable(levels, tunnel, buffers[kShadeTable], kPixels);
    lightOverlay(buffers[0], levels, buffers[kShadeTable], buffers[kOverlayTable], tunnel);
    std::memcpy(ScreenBuffer8, tunnel, kPixels);
}

void Esfera::flash() {
    // flashTrigger is 1 throughout the first phase, so the first frame of the second phase finds
    // it differing from lastTrigger's 0 and starts the 20-frame flash.
    if (flashTrigger != lastTrigger) {
        flashCounter = kFlashFrames;
        lastTrigger = flashTrigger;
    }
    if (flashCounter > 0) {
        // The fade amount is 0 at counter 20 and climbs by 12.75 to 242.25 at counter 1. At
        // counter 0, and on every later frame, the scene palette is set again.
        fadePalette(255.0f - 12.75f * flashCounter, palette, 63, 63, 63);
        setPalette(PaletteWork);
        flashCounter -= 1;
    } else if (flashCounter == 0) {
        setPalette(palette);
    }
}

void Esfera::drawFrame() {
    const float t = ShowClock;
    if (t < kLightPhase) {
        ma = identityMatrix();
        animateEye(t);
        u0 = -kAxisSpeed * t;
        castCylinder(grid, eye, ma, kRadius, u0, 0, 0);
        // Odd integer clocks show the handed-over frame, or leave the screen as it is when there
        // is none. Even clocks show the freshly mapped tunnel without fog.
        if (int32_t(t) % 2 == 1) {
            if (sourceFrame) std::memcpy(ScreenBuffer8, sourceFrame, kPixels);
        } else {
            mapTexture(grid, bitmaps[0]->pixels, buffers[kTunnelImage]);
            std::memcpy(ScreenBuffer8, buffers[kTunnelImage], kPixels);
        }
        flashTrigger = 1;
    } else if (t < kSwellPhase) {
        // The camera track is sampled at frame 0 when the clock is 600 and repeats.
        mb = cameraMatrixAt(int32_t(t - kLightPhase), cameraPosition, cameraTarget, cameraRoll,
                            TrackMode::Repeat);
        animateEye(t);
        u0 = -kAxisSpeed * t;
        renderList.setVertexStride(12);
        renderMeshes(mb);
        // The fog grows from 0 at 600 to 0.02 at 650, which is where the swell starts, since phi
        // is 0 and 0.04 - 0.02 = 0.02.
        fog = (t - kLightPhase) * 0.0004f;
        castCylinder(grid, eye, ma, kRadius, u0, 0, -fog); // ma still holds the identity
        composeFogAndLight();
        flash();
    } else if (t < kEndClock) {
        // The palette is set on every frame, which undoes any flash still running when 650 is
        // crossed.
        setPalette(palette);
        ma = cameraMatrixAt(int32_t(t - kLightPhase), cameraPosition, cameraTarget, cameraRoll,
                            TrackMode::Repeat);
        mb = identityMatrix();
        animateEye(t);
        // In this phase ma holds the camera and mb the identity, the reverse of the phase before.
        renderMeshes(ma);
        // The axis offset now moves a fixed step per frame instead of following the clock,
        // continuing from whatever u0 holds.
        u0 -= kAxisStep;
        // phi advances 7.2 degrees per frame, so the fog goes from 0.02 to 0.06 and back every 50
        // frames.
        fog = 0.04f - 0.02f * std::cos(phi * 6.2831855f * 0.0027777778f);
        phi += 7.2f;
        castCylinder(grid, eye, mb, kRadius, u0, 0, -fog);
        composeFogAndLight();
    }
    // The end test sits outside the phases, so a clock already at or past 900 ends the scene on
    // the frame that sees it.
    if (t >= kEndClock) finished = 1;
}

void Esfera::release() {
    freeBlock(ramp);
    ramp = nullptr;
    for (MeshObject& m : meshes)
        m.release();
    for (Track** track : {&cameraPosition, &cameraTarget, &cameraRoll}) {
        // Deleting a null track does nothing, so tracks that were never read are no problem here.
        delete *track;
        *track = nullptr;
    }
    target.releaseTarget();
    model.unload();
}
