#include "effects/sala/sala.h"

#include "assets/data_source.h"
#include "assets/files.h"
#include "assets/fixed_assets.h"
#include "assets/gif.h"
#include "assets/palette.h"
#include "assets/palette_tables.h"
#include "core/random.h"
#include "effects/common/blend.h"
#include "platform/ticks.h"
#include "render/render_list.h"
#include "scene3d/track.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <strings.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kWidth = 320, kHeight = 200, kPixels = kWidth * kHeight;
constexpr uint32_t kTextureFormat = 264;
// The bitmaps slots hold the textures and, after them, the two flares.
constexpr int kMaxTextureGroups = 30;

const char* const OutputNames[] = {"pal01.sal", "trans01.sal", "trans02.sal", "taula01.sal"};

BitMap* loadNamed(const char* name) {
    return loadGif(dataSource.pathFor(name), dataSource.offsetOf(name));
}

int textureGroups(const Scene3D& model) {
    return model.textureGroupCount < kMaxTextureGroups ? model.textureGroupCount
                                                       : kMaxTextureGroups;
}

// A named mesh: with its position and rotation tracks over local-space vertices (water, tower)
// or without tracks over scene-space vertices (cup).
void readTrackedMesh(Scene3D& model, int32_t i, MeshObject& mesh, bool tracks) {
    if (tracks) {
        mesh.positionTrack = model.readTrack(i, TrackType::Position);
        mesh.rotationTrack = model.readTrack(i, TrackType::Rotation);
    }
    readMeshGeometry(model, i, mesh, tracks ? VertexFlags::ToLocalSpace : VertexFlags::SceneSpace);
}

void readStar(Scene3D& model, int32_t i, MeshObject& star) {
    star.positionTrack = model.readTrack(i, TrackType::Position);
    star.vertices = model.readVertices(i, VertexFlags::ToLocalSpace);
    star.vertexCount = model.lastCount;
}

Matrix34 product(const Matrix34& a, const Matrix34& b) {
    Matrix34 m = a;
    multiply(m, b);
    return m;
}

} // namespace

uint8_t* buildFogTable(const uint8_t* palette, float red, float green, float blue) {
    auto* table = static_cast<uint8_t*>(allocBlock(1, 65536));
    const NearestSearch search(palette, 256);
    const float w[3] = {red, green, blue};
    for (int a = 0; a < 256; ++a) {
        const float level = float(a) * 0.00390625f;
        for (int j = 0; j < 256; ++j) {
            float c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = std::nearbyint(level * (float(palette[3 * j + k]) - w[k]) + w[k]);
            table[a * 256 + j] = uint8_t(search.find(c[0], c[1], c[2]));
        }
    }
    return table;
}

bool salaTextureName(const char* groupName, char* out, size_t size) {
    if (std::strlen(groupName) < 2) return false;
    std::snprintf(out, size, "s_%s", groupName + 2);
    return true;
}

void startSpark(Spark& s, int i) {
    const int32_t r1 = showRandom(), r2 = showRandom(), r3 = showRandom(), r4 = showRandom();
    s.x = float(r2 % 10 - 5);
    s.y = kFountainHeight;
    s.z = float(r1 % 10 - 5);
    s.age = 0.0f;
    if (i < 200) { // the tall narrow jet
        s.vx = 0.5f - float(r4 % 100) * 0.01f;
        s.vy = 2.7f;
        s.vz = 0.5f - float(r3 % 100) * 0.01f;
    } else { // the wide flat spray
        s.vx = 2.0f - float(r4 % 400) * 0.01f;
        s.vy = 1.5f;
        s.vz = 2.0f - float(r3 % 400) * 0.01f;
    }
}

void advanceSparks(Spark* sparks, int32_t& count) {
    for (int32_t i = 0; i < count; ++i) {
        Spark& s = sparks[i];
        s.x += s.age * s.vx;
        s.y += s.vy - 9.8f * (s.age * s.age);
        s.z += s.age * s.vz;
        s.age += 0.01f;
        if (s.y < kFountainHeight) { // reborn at the fountain, its velocity kept
            s.age = 0.0f;
            const int32_t r1 = showRandom(), r2 = showRandom();
            s.x = float(r2 % 10 - 5);
            s.y = kFountainHeight;
            s.z = float(r1 % 10 - 5);
        }
    }
    count = count + 2 < kSparkLimit ? count + 2 : kSparkLimit;
}

void applyFogPlain(uint8_t* colour, const float* depth, const uint8_t* fogTable, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
        float a = std::nearbyint(0.5f * depth[k]); // halves to even (the default rounding mode)
        // Nearer than 128.75 units (or not a number) is level 255; depth is never negative.
        if (!(a <= 255.0f)) a = 255.0f;
        if (a < 0.0f) a = 0.0f;
        colour[k] = fogTable[int32_t(a) * 256 + colour[k]];
    }
}

void applyFog(uint8_t* colour, const float* depth, const uint8_t* fogTable, int32_t count) {
    int32_t k = 0;
#if defined(__SSE2__)
    // Sixteen pixels a step. Clamping to 0..255 before rounding gives the plain form's levels
    // (254.5 still rounds to 254; minps yields 255 for a NaN); cvtps2dq rounds to nearest,
    // halves to even. The levels packed to bytes and interleaved with the colours are the
    // 16-bit table indices level x 256 + colour.
    const __m128 half = _mm_set1_ps(0.5f), top = _mm_set1_ps(255.0f), zero = _mm_setzero_ps();
    alignas(16) uint16_t index[16];
    for (; k + 16 <= count; k += 16) {
        __m128i level[4];
        for (int q = 0; q < 4; ++q) {
            const __m128 h = _mm_mul_ps(_mm_loadu_ps(depth + k + 4 * q), half);
            level[q] = _mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(h, top), zero));
        }
        const __m128i levels = _mm_packus_epi16(_mm_packs_epi32(level[0], level[1]),
                                                _mm_packs_epi32(level[2], level[3]));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + k));
        _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_unpacklo_epi8(c, levels));
        _mm_store_si128(reinterpret_cast<__m128i*>(index + 8), _mm_unpackhi_epi8(c, levels));
        for (int i = 0; i < 16; ++i)
            colour[k + i] = fogTable[index[i]];
    }
#endif
    applyFogPlain(colour + k, depth + k, fogTable, count - k);
}

void wobbleCopy(const uint8_t* source, uint8_t* destination, int32_t level) {
    static constexpr int32_t W[12] = {-3, 2, -2, 4, -5, 1, 2, -3, 4, 3, -1, 5};
    const int32_t a = level < 1 ? 1 : level > 5 ? 5 : level;
    // Shifts stay within 30 pixels, so rows 1..198 read inside the picture.
    for (int32_t y = 1; y < kHeight - 1; ++y)
        std::memcpy(destination + kWidth * y, source + kWidth * y + (6 * W[y % 12]) / a, kWidth);
}

Sala::Sala() = default;

int Sala::loadPictures() {
    model.loadFile(dataSource.pathFor("sala.3ds"), dataSource.offsetOf("sala.3ds"),
                   dataSource.sizeOf("sala.3ds"));
    const int n = textureGroups(model);
    for (int g = 0; g < n; ++g)
        if (salaTextureName(model.textureGroupName(g), nameBuffer, sizeof nameBuffer))
            bitmaps[g] = loadNamed(nameBuffer);
    bitmaps[n] = loadNamed("flare1.gif");
    bitmaps[n + 1] = loadNamed("flare2.gif");
    return n;
}

void Sala::precalc() {
    auto* pal = static_cast<uint8_t*>(allocBlock(1, 768));
    buffers[kOverlay] = static_cast<uint8_t*>(allocBlock(1, 65536));
    // Room for 6400 colours; up to 34 pictures of 256 could offer more: those that find the
    // list full count towards their nearest colour in it.
    constexpr int32_t kRoom = 6400;
    std::vector<uint8_t> colours(kRoom * 3);
    std::vector<int32_t> weights(kRoom);
    int32_t colourCount = 0;

    const int n = loadPictures();
    for (int g = 0; g < n + 2; ++g)
        if (const BitMap* b = bitmaps[g])
            collectColours(b->palette, b->pixels, b->size, colours.data(), weights.data(),
                           colourCount, kRoom);
    reducePalette(colours.data(), weights.data(), pal, colourCount);

    buildOverlayTable(pal, buffers[kOverlay], 0);
    fogTable = buildFogTable(pal, 63.0f, 63.0f, 63.0f);
    writePalette(pal, dataSource.pathFor(OutputNames[0]), 0);
    writeTable(buffers[kOverlay], dataSource.pathFor(OutputNames[1]), 0);
    buildMixTable(0.5f, pal, buffers[kOverlay]);
    writeTable(buffers[kOverlay], dataSource.pathFor(OutputNames[2]), 0);
    writeTable(fogTable, dataSource.pathFor(OutputNames[3]), 0);

    freeBlock(pal);
    freeBlock(buffers[kOverlay]);
    buffers[kOverlay] = nullptr;
    freeBlock(fogTable);
    fogTable = nullptr;
    for (int g = 0; g < n + 2; ++g) {
        freeBitMap(bitmaps[g]);
        bitmaps[g] = nullptr;
    }
    model.unload();
}

void Sala::load() {
    for (int i = 0; i < kSparkLimit; ++i)
        startSpark(sparksAtLoad[i], i);

    palette = readPaletteAsset(OutputNames[0]);
    buffers[kOverlay] = readTableAsset(OutputNames[1]);
    buffers[kMix] = readTableAsset(OutputNames[2]);
    fogTable = readTableAsset(OutputNames[3]);

    const int n = loadPictures();
    for (int g = 0; g < n + 2; ++g)
        if (BitMap* b = bitmaps[g]) remapPixels(256, b->palette, palette, b->pixels, b->size);

    const int32_t cam = model.findObject("Camera01");
    cameraPosition = model.readTrack(cam, TrackType::Position);
    cameraTarget = model.readTrack(cam, TrackType::Target);
    cameraRoll = model.readTrack(cam, TrackType::Roll);

    meshes.clear();
    for (int32_t i = 0; i < model.objectCount; ++i) {
        if (model.objectKind(i) != ObjectKind::Mesh) continue;
        const char* name = model.objects[size_t(i)].name;
        if (strcasecmp(name, "Estel1") == 0)
            readStar(model, i, star1);
        else if (strcasecmp(name, "Estel2") == 0)
            readStar(model, i, star2);
        else if (strcasecmp(name, "Aigua") == 0)
            readTrackedMesh(model, i, water, true);
        else if (strcasecmp(name, "Torre") == 0)
            readTrackedMesh(model, i, tower, true);
        else if (strcasecmp(name, "Copa") == 0)
            readTrackedMesh(model, i, cup, false);
        else
            prepareMesh(model, i, meshes.emplace_back());
    }

    // Which texture each material takes, read now so that the model can go here rather than
    // in start (freeing it takes time inside the scene's first timed step).
    materialTextures.clear();
    for (int g = 0; g < n; ++g)
        if (bitmaps[g])
            for (int k = 0; k < model.textureGroupSize(g); ++k)
                materialTextures.push_back({model.textureGroupMaterial(g, k), g});
    flareBitmap = n;
    model.unload();

    // The ending's two buffers and the depth buffer are made and touched here, not in start:
    // fresh memory costs a page fault per 4 KiB on its first touch, and start runs inside the
    // scene's first timed step.
    for (int slot : {kRotated, kEnding}) {
        buffers[slot] = static_cast<uint8_t*>(allocBlock(1, 65536));
        std::memset(buffers[slot], 0, 65536);
    }
    target.allocDepth(kPixels); // zero-filled: every page touched
}

void Sala::start() {
    nearPlane = 1.0f, farPlane = 65536.0f, focal = 350.0f;
    scaleX = 218.75f, scaleY = 136.71875f;

    renderList.setYScale(1.312f);
    renderList.setFrustum(focal, nearPlane, farPlane);
    target.initTarget(scaleX, scaleY, 160.0f, 100.0f, kWidth, kHeight, nearPlane, farPlane,
                      buffers[0]);
    bindBlendTable(buffers[kOverlay]);
    target.bindTarget();

    captured() = 0;
    dotColour() = nearestColour(30.0f, 40.0f, 63.0f, palette, 256, 256);

    // Each material's texture slot is its material index.
    for (const MaterialTexture& m : materialTextures) {
        const BitMap* b = bitmaps[m.group];
        target.setTexture(m.material, b->pixels, b->width, b->height, kTextureFormat);
    }
    const int n = flareBitmap;
    for (auto [sprite, b] : {std::pair{&flareSprite1, bitmaps[n]}, {&flareSprite2, bitmaps[n + 1]}})
        if (b) sprite->slot = target.addTexture(b->pixels, b->width, b->height, kTextureFormat);

    // The fountain starts as load left it, also when the scene is entered again.
    std::copy(std::begin(sparksAtLoad), std::end(sparksAtLoad), sparks);
    sparkCount = 0;

    // A sync event that arrived before the first frame is dropped.
    syncFlag.store(0, std::memory_order_relaxed);
    wobbleActive = 0;
    wobbleLevel = 0;
}

void Sala::buildFrameList() {
    RenderList& list = renderList;
    const int32_t f = int32_t(ShowClock);
    advanceSparks(sparks, sparkCount); // draws the count before this call's increase
    const int32_t drawnSparks = sparkCount;

    list.setCamera(viewMatrix);
    for (MeshObject& m : meshes) {
        viewMatrix = m.animated
                         ? product(camera, objectMatrixAt(f, m.positionTrack, m.rotationTrack,
                                                          m.scaleTrack, TrackMode::Hold))
                         : camera;
        if (list.testBox(m) == OutAll) continue;
        list.setFaceAttributes(uintptr_t(m.faceData), m.faceDataSize);
        list.addMesh(m.faceCount, m.faces, m.vertexCount, m.vertices,
                     attributeWord(ModePerspectiveDepth, CullKeepPositive));
    }

    for (auto [star, sprite] : {std::pair{&star1, &flareSprite1}, {&star2, &flareSprite2}}) {
        if (star->vertexCount == 0) continue;
        objectMatrix = objectMatrixAt(f, star->positionTrack, nullptr, nullptr, TrackMode::Repeat);
        viewMatrix = product(camera, objectMatrix);
        list.setFaceAttributes(uintptr_t(sprite), 0);
        list.addPoints(1, star->vertices, attributeWord(ModeSprite));
    }

    list.setCamera(camera);
    if (drawnSparks != 0) {
        list.setVertexStride(sizeof(Spark));
        list.setFaceAttributes(uintptr_t(dotColour()), 0);
        list.addVisiblePoints(drawnSparks, sparks, attributeWord(ModeDot));
        list.setVertexStride(12);
    }

    if (cup.faceCount && list.testBox(cup) != OutAll) {
        list.setFaceAttributes(uintptr_t(cup.faceData), cup.faceDataSize);
        list.addMesh(cup.faceCount, cup.faces, cup.vertexCount, cup.vertices,
                     attributeWord(ModeAffineDepth, CullKeepPositive));
    }

    list.setCamera(viewMatrix);
    // The water runs through its keys ten times faster than the rest and repeats them.
    objectMatrix = objectMatrixAt(int32_t(10.0f * ShowClock), water.positionTrack,
                                  water.rotationTrack, nullptr, TrackMode::Repeat);
    viewMatrix = product(camera, objectMatrix);
    if (water.faceCount && list.testBox(water) != OutAll) {
        list.setFaceAttributes(uintptr_t(water.faceData), water.faceDataSize);
        list.addMesh(water.faceCount, water.faces, water.vertexCount, water.vertices,
                     attributeWord(ModeAffineDepthBlend, CullKeepPositive));
    }

    // The tower holds its last key: it stops where its tracks end.
    objectMatrix =
        objectMatrixAt(f, tower.positionTrack, tower.rotationTrack, nullptr, TrackMode::Hold);
    viewMatrix = product(camera, objectMatrix);
    if (tower.faceCount && list.testBox(tower) != OutAll) {
        list.setFaceAttributes(uintptr_t(tower.faceData), tower.faceDataSize);
        list.addMesh(tower.faceCount, tower.faces, tower.vertexCount, tower.vertices,
                     attributeWord(ModePerspectiveDepth, CullKeepPositive));
    }
}

void Sala::presentWobble(const uint8_t* source) {
    if (syncFlag.load(std::memory_order_relaxed) == 1) {
        syncFlag.store(0, std::memory_order_relaxed);
        wobbleActive = 1;
        wobbleLevel = 0;
        wobbleStart = tickCount();
    }
    if (wobbleActive == 1) {
        const uint32_t elapsed = tickCount() - wobbleStart; // unsigned: a wrapped counter works
        wobbleLevel = int32_t(float(elapsed) * 0.01f);
        wobbleCopy(source, ScreenBuffer8, wobbleLevel);
        if (wobbleLevel >= 5) wobbleActive = 0;
    } else {
        std::memcpy(ScreenBuffer8, source, kPixels);
    }
}

void Sala::drawFrame() {
    const float t = ShowClock;
    if (t >= 1100.0f) {
        finished = 1; // the previous picture stays on screen
        return;
    }
    if (t < 32.0f) { // fade in from black
        fadePalette(t * 7.96875f, palette, 0.0f, 0.0f, 0.0f);
        setPalette(PaletteWork);
    }
    if (t < 1000.0f) {
        camera =
            cameraMatrixAt(int32_t(t), cameraPosition, cameraTarget, cameraRoll, TrackMode::Repeat);
        renderList.beginFrame();
        buildFrameList();
        if (t >= 950.0f) renderList.sortFaces(2); // near records first
        target.clearDepth(65536.0f / farPlane);
        target.renderFaces(renderList);
        applyFog(buffers[0], target.depth, fogTable, kPixels);
        presentWobble(buffers[0]);
        return;
    }

    // The ending: the last fogged picture spins and zooms, blended over itself.
    if (captured() == 0) {
        captured() = 1;
        rotozoom.destination = buffers[kRotated];
        rotozoom.source = buffers[0];
        rotozoom.sourceSize = uint32_t(kPixels); // indices 64000..65535 read as 0
        std::memcpy(buffers[kEnding], buffers[0], kPixels);
    }
    const float e = t - 1000.0f;
    fadePalette(255.0f - e * 2.55f, palette, 0.0f, 0.0f, 0.0f);
    setPalette(PaletteWork);
    rotozoom.centreU = 160.5f;
    rotozoom.centreV = 100.5f;
    rotozoom.angle = e * 1.8f;
    rotozoom.scale = 1.0f - e * 0.01f;
    rotozoom320(rotozoom);
    blendThroughTable(buffers[kRotated], buffers[kEnding], buffers[kOverlay], kPixels);
    presentWobble(buffers[kEnding]);
}

void Sala::release() {
    freeBlock(fogTable);
    fogTable = nullptr;
    meshes.clear();
    for (Track** track : {&cameraPosition, &cameraTarget, &cameraRoll}) {
        delete *track; // readTrack's tracks are plain new
        *track = nullptr;
    }
    for (MeshObject* m : {&star1, &star2, &water, &cup, &tower})
        m->release();
    target.releaseTarget();
    model.unload();
}
