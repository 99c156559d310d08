/*
 * Flies a camera along one path track over two textured terrain meshes, with a trough of flat
 * triangles built segment by segment ahead of it, torus rings that ride the path in fixed time
 * windows and four sprites drawn twice each. load reads the palette, tables, pictures, meshes and
 * tracks; start resets everything the frames carry over and builds the first 32 segments.
 * drawFrame runs draw3D every frame, adds the scrolling spark tunnel from 3400, fades to white
 * from 3800 and ends the scene at 3928. trigger asks draw3D for a new trough look, reached through
 * a short flash towards white, and a sync event makes runTransition spin and zoom the picture over
 * an accumulating echo; both requests arrive through atomics read with relaxed order.
 */
#include "effects/spiral/spiral.h"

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
#include "scene3d/scene3d.h"
#include "scene3d/track.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kWidth = 320, kHeight = 200, kPixels = kWidth * kHeight;
constexpr uint32_t kTextureFormat = 264;
constexpr float kPi = 3.14159265358979f;
// Show-clock phases used by drawFrame: the tunnel scrolls by a = t - 3400 from 3400, the palette
// fades to white over 3800..3928, and at 3928 the scene finishes.
constexpr float kTunnelStart = 3400.0f, kWhiteFade = 3800.0f, kEnd = 3928.0f;

const char* const PictureNames[6] = {"spi01.gif", "spi02.gif", "fl01.gif",
                                     "fl02.gif",  "fl03.gif",  "fl04.gif"};

// Added at half strength into the spark map by stampSpark; its first and last rows match, as do
// its second and fourth.
constexpr uint8_t SparkPattern[5][5] = {{2, 5, 10, 14, 16},
                                        {5, 8, 13, 15, 18},
                                        {10, 13, 23, 20, 23},
                                        {5, 8, 13, 15, 18},
                                        {2, 5, 10, 14, 16}};

float sinDegrees(float degrees) {
    return std::sin(degrees * (2.0f * kPi / 360.0f));
}

Vector3 pathAt(const Track* track, int32_t frame) {
    return evalVector(track, frame, TrackMode::Repeat);
}

// Returns a x b as multiply computes it in place on a copy, leaving both arguments unchanged;
// placeRings chains it from the camera down to the scale.
Matrix34 product(const Matrix34& a, const Matrix34& b) {
    Matrix34 m = a;
    multiply(m, b);
    return m;
}

Matrix34 scaling(float sx, float sy, float sz) {
    Matrix34 m = identityMatrix();
    m.m[0][0] = sx, m.m[1][1] = sy, m.m[2][2] = sz;
    return m;
}

// One ring window: open while T < t < end; the ring rides the path at k + A, k = (t - T) / 2.
struct RingWindow {
    float start, end;
    int32_t ahead;
    float rollRate; // roll = rollRate x t degrees
    int torus;      // 1 or 2
    int scale;      // 0: fixed `size`; 1, 2, 3: s1, s2, s3
    float size;     // fixed sx = sy = sz, or sz as a multiple of the s
    uint32_t attributes;
};

constexpr uint32_t kRingFlat = attributeWord(ModeFlat, CullKeepPositive); // 0x1300000
constexpr uint32_t kRingBlend = attributeWord(ModeFlatBlend);             // 0x500000

constexpr RingWindow RingWindows[8] = {
    {300, 1300, 500, 3, 1, 0, 0.04f, kRingFlat},  {500, 1500, 700, 3, 1, 0, 0.06f, kRingBlend},
    {700, 1700, 900, -3, 1, 0, 0.04f, kRingFlat}, {1400, 2400, 1600, -2, 2, 1, 2, kRingBlend},
    {1500, 2500, 1700, 2, 2, 2, 2, kRingFlat},    {1900, 2900, 2100, -2, 2, 1, 3, kRingBlend},
    {2100, 3100, 2300, 2, 2, 2, 4, kRingBlend},   {2300, 3300, 2500, -2, 2, 3, 5, kRingBlend},
};

} // namespace

// Transposes the 3x3 part, divides row k by e[k], the squared length of old row k, and negates the
// translation through the new rows. The result is exact when the 3x3 part is a rotation times one
// uniform scale, where every e[k] is that scale squared; for a pure rotation e is 1 and the result
// is the transpose with translation -R^T t. A zero-length row gives the identity instead.
void rigidInverse(Matrix34& m) {
    float e[3];
    for (int k = 0; k < 3; ++k) {
        e[k] = m.m[k][0] * m.m[k][0] + m.m[k][1] * m.m[k][1] + m.m[k][2] * m.m[k][2];
        if (e[k] == 0.0f) {
            m = identityMatrix();
            return;
        }
    }
    // The copy is needed because rows are overwritten while old columns are still read.
    const Matrix34 old = m;
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 3; ++j)
            m.m[k][j] = old.m[j][k] / e[k];
        m.m[k][3] = -(m.m[k][0] * old.m[0][3] + m.m[k][1] * old.m[1][3] + m.m[k][2] * old.m[2][3]);
    }
}

// Fills one slot with 54 floats: six triangles, two per quad between neighbouring profile points k
// and k + 1, as (o[k], o[k+1], n[k]) and (n[k], o[k+1], n[k+1]). Each triangle takes 9 floats, the
// step drawTrough uses in look 2.
void writeSegment(float* slot, const Vector3 older[4], const Vector3 newer[4]) {
    const Vector3 *o = older, *n = newer;
    const Vector3 corners[18] = {o[0], o[1], n[0], n[0], o[1], n[1], o[1], o[2], n[1],
                                 n[1], o[2], n[2], o[2], o[3], n[2], n[2], o[3], n[3]};
    for (const Vector3& c : corners) {
        *slot++ = c.x;
        *slot++ = c.y;
        *slot++ = c.z;
    }
}

// Each pixel gets 256 x depth + angle: depth from its distance c to the centre with dx weighted by
// 0.625, angle from the arctangent of its offset from (160.5, 100.5). Pixels with c at most 1 get
// 0. Example: x = 320, y = 100 gives c = sqrt(16000) = 126.49, depth = 256 x 126.49 / 149.13 =
// 217, and ratio -0.5 / 159.5 whose angle truncates to 0, so the entry is 55552.
void buildTunnelLookup(uint16_t* lookup) {
    // 256 / pi turns the arctangent's half turn into the 256 texture columns.
    constexpr double kColumnsPerRadian = 81.48733086305042;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float dy = float(y - 100), dx = float(x - 160);
            const float c = std::sqrt(dy * dy + 0.625f * (dx * dx));
            uint16_t entry = 0;
            if (c > 1.0f) {
                // x is an integer, so the denominator is never zero.
                const double ratio = (double(y) - 100.5) / (double(x) - 160.5);
                // The arctangent spans a half turn, -128..128 columns before masking, so pixels
                // opposite each other through the centre read the same column.
                const int32_t angle = int32_t(kColumnsPerRadian * std::atan(ratio)) & 255;
                // 400 - R with R = sqrt(142400) in single precision, the screen's diagonal.
                const int32_t depth = int32_t(256.0f * c / (c + 22.6407470703125f)) & 255;
                // c / (c + 22.64) stays below 1, so depth rises from the centre outwards and never
                // reaches 256.
                entry = uint16_t(256 * depth + angle);
            }
            lookup[kWidth * y + x] = entry;
        }
}

// Adds half of SparkPattern to a 5x5 block of the 256x256 map at (column, row), only into cells at
// most 64, so a cell ends at most 64 + 11 = 75. The index wraps in 16 bits: rows past 255 return
// to row 0, and columns past 255 spill into the next row.
void stampSpark(uint8_t* sparkMap, int32_t column, int32_t row) {
    for (int p = 0; p < 5; ++p)
        for (int q = 0; q < 5; ++q) {
            uint8_t& cell = sparkMap[uint32_t((row + p) * 256 + column + q) & 0xFFFF];
            if (cell <= 64) cell = uint8_t(cell + (SparkPattern[p][q] >> 1));
        }
}

// Every pixel reads the map at its lookup entry less 256 a, so the texture scrolls one row per
// clock unit, and shows 255 minus the map value. Then a / 4 sparks are stamped (none while a is at
// most 3) at random columns and rows a + r1 % 16, e.g. 10 sparks at a = 40; the map keeps every
// stamp until start clears it.
void drawTunnel(SparkTunnel& tunnel, int32_t a, uint8_t* dst) {
    const uint8_t* map = tunnel.sparkMap;
    const uint16_t* lookup = tunnel.tunnelLookup;
    // The depth offset moves the texture one row (256 entries) per clock unit.
    const uint32_t offset = uint32_t(256 * a);
    for (int32_t i = kTunnelPixels - 1; i >= 0; --i)
        dst[i] = uint8_t(255 - map[(lookup[i] - offset) & 0xFFFF]);
    if (a > 3)
        for (int32_t s = 0; s < (a >> 2); ++s) {
            const int32_t r1 = showRandom(), r2 = showRandom();
            stampSpark(tunnel.sparkMap, r2 % 256, a + r1 % 16);
        }
}

Matrix34 quarterTurnX() {
    // The rotation Rz(0) Ry(0) Rx(a) at a = pi/2, its cosine the float's, not exactly 0.
    const float a = kPi / 2, sa = std::sin(a), ca = std::cos(a);
    return {{{1, 0, 0, 0}, {0, ca, -sa, 0}, {0, sa, ca, 0}}};
}

Spiral::Spiral() = default;

// draw3D acts on these only while the look differs from figureMode, so a trigger repeating the
// current look shows no flash.
void Spiral::trigger(int32_t look) {
    flashLevel.store(255, std::memory_order_relaxed);
    pendingMode.store(look, std::memory_order_relaxed);
}

// Each picture is remapped to palette, so load reads the palette first. Pictures 0..5 go to
// bitmaps 0..5, which start binds to texture slots 0, 1, 4, 5, 6 and 7.
void Spiral::loadPictures() {
    for (int i = 0; i < 6; ++i) {
        const char* name = PictureNames[i];
        BitMap* b = loadGif(dataSource.pathFor(name), dataSource.offsetOf(name));
        remapPixels(256, b->palette, palette, b->pixels, b->size);
        bitmaps[i] = b;
    }
}

// Reads pal01.spi and writes it back, then fills one scratch table with the 50% mix table
// (trans01.spi) and then the overlay table (trans02.spi); load reads them into kMixTable and
// kOverlayTable.
void Spiral::precalc() {
    uint8_t* pal = readPaletteAsset("pal01.spi");
    auto* table = static_cast<uint8_t*>(allocBlock(1, 65536));
    writePalette(pal, dataSource.pathFor("pal01.spi"), 0);
    buildMixTable(0.5f, pal, table);
    writeTable(table, dataSource.pathFor("trans01.spi"), 0);
    buildOverlayTable(pal, table, 0);
    writeTable(table, dataSource.pathFor("trans02.spi"), 0);
    freeBlock(table);
    freeBlock(pal);
}

void Spiral::load() {
    palette = readPaletteAsset("pal01.spi");
    buffers[kMixTable] = readTableAsset("trans01.spi");
    buffers[kOverlayTable] = readTableAsset("trans02.spi");

    // From near white to near black, one fresh draw per entry.
    uint8_t* g = gradientIndices(0, 0, 0, 60, 60, 63, palette, 32);
    // Each word is an independent random pick, so neighbouring faces differ in shade; the render
    // list walks these words four bytes a face.
    for (uint32_t& entry : colourTable)
        entry = g[showRandom() % 32];
    freeBlock(g);

    loadPictures();

    Scene3D model;
    model.loadFile(dataSource.pathFor("spiral.3ds"), dataSource.offsetOf("spiral.3ds"),
                   dataSource.sizeOf("spiral.3ds"));
    pathTrack = model.readTrack("Box01", TrackType::Position);
    segmentSlots = static_cast<float*>(allocBlock(sizeof(float), kSegmentSlots * kSegmentFloats));
    // Terra takes mapping material 0, Terra01 material 1.
    uint16_t material = 0;
    for (auto [name, mesh] : {std::pair{"Terra", &terra}, {"Terra01", &terra01}}) {
        mesh->vertices = model.readVertices(name, VertexFlags::SceneSpace);
        mesh->vertexCount = model.lastCount;
        mesh->faces = model.readFaces(name);
        mesh->faceCount = model.lastCount;
        mesh->faceDataSize = sizeof(FaceMapping);
        mesh->faceData = model.readMapping(name, sizeof(FaceMapping), material++);
        boundingBox(mesh->vertexCount, mesh->vertices, mesh->boxMin, mesh->boxMax);
    }

    tunnel.sparkMap = static_cast<uint8_t*>(allocBlock(1, 65536));
    std::memset(tunnel.sparkMap, 0, 65536);
    tunnel.tunnelLookup = static_cast<uint16_t*>(allocBlock(sizeof(uint16_t), kTunnelPixels));
    buildTunnelLookup(tunnel.tunnelLookup);

    // Each sprite reads its own copy of the Box01 track, so release deletes five tracks one by
    // one; slot 4 + i is where start binds fl01..fl04.
    for (int i = 0; i < 4; ++i) {
        sprites[i].point = {0, 0, 0};
        sprites[i].desc = {4 + i, 94.0f, 2};
        sprites[i].track = model.readTrack("Box01", TrackType::Position);
    }
    model.unload();

    model.loadFile(dataSource.pathFor("addon.3ds"), dataSource.offsetOf("addon.3ds"),
                   dataSource.sizeOf("addon.3ds"));
    // The tori carry no face data; placeRings colours them from colourTable.
    for (auto [name, mesh] : {std::pair{"Torus01", &torus01}, {"Torus02", &torus02}}) {
        mesh->vertices = model.readVertices(name, VertexFlags::SceneSpace);
        mesh->vertexCount = model.lastCount;
        mesh->faces = model.readFaces(name);
        mesh->faceCount = model.lastCount;
        boundingBox(mesh->vertexCount, mesh->vertices, mesh->boxMin, mesh->boxMax);
    }
    model.unload();

    // The three pictures of the tunnel and the echo are made and touched here, not in start:
    // fresh memory costs a page fault per 4 KiB on its first touch, inside a timed step.
    for (int slot : {kTunnel, kEcho, kTurned}) {
        buffers[slot] = static_cast<uint8_t*>(allocBlock(1, kPixels));
        std::memset(buffers[slot], 0, kPixels);
    }
}

void Spiral::start() {
    // What the frames keep from one to the next (the spark texture, the pictures of the tunnel
    // and the echo, the glints' angles) starts as load left it, for a later start too.
    for (int slot : {kTunnel, kEcho, kTurned}) {
        // Allocated here only when the slot is empty; cleared either way.
        if (!buffers[slot]) buffers[slot] = static_cast<uint8_t*>(allocBlock(1, kPixels));
        std::memset(buffers[slot], 0, kPixels);
    }
    if (tunnel.sparkMap) std::memset(tunnel.sparkMap, 0, 65536);
    std::fill(std::begin(w), std::end(w), 0.0f);
    if (!segmentSlots)
        segmentSlots =
            static_cast<float*>(allocBlock(sizeof(float), kSegmentSlots * kSegmentFloats));

    segmentClock = 0;
    figureMode = 0;
    flashLevel.store(0, std::memory_order_relaxed);
    pendingMode.store(0, std::memory_order_relaxed);

    // The trough's cross-section in a ring's frame: rims at y = -1, floor at y = -2.5, swept along
    // the path by extendTube.
    tubeProfile[0] = {-3.0f, -1.0f, 0.0f};
    tubeProfile[1] = {-1.5f, -2.5f, 0.0f};
    tubeProfile[2] = {1.5f, -2.5f, 0.0f};
    tubeProfile[3] = {3.0f, -1.0f, 0.0f};
    targetCount = 32;
    builtCount = 0;
    roll = 0;
    parity = 0;

    // The first ring sits at path frame 0 facing frame 10 with no roll, in rings[0]; parity 0
    // makes the first extension fill rings[1], so segment 0 joins these two.
    prevCentre = pathAt(pathTrack, 0);
    frameMatrix = lookAt(prevCentre, pathAt(pathTrack, 10), roll);
    rigidInverse(frameMatrix);
    for (int k = 0; k < 4; ++k)
        rings[0][k] = transformPoint(frameMatrix, tubeProfile[k]);
    extendTube();

    renderList.setYScale(1.312f);
    renderList.setFrustum(400.0f, 1.0f, 65536.0f);
    target.initTarget(250.0f, 156.25f, 160.0f, 100.0f, kWidth, kHeight, 1.0f, 65536.0f, buffers[0]);
    bindBlendTable(buffers[kMixTable]);
    target.bindTarget();
    const int slots[6] = {0, 1, 4, 5, 6, 7};
    for (int i = 0; i < 6; ++i)
        if (const BitMap* b = bitmaps[i])
            target.setTexture(slots[i], b->pixels, b->width, b->height, kTextureFormat);

    syncFlag.store(0, std::memory_order_relaxed);
    transitionActive = 0;
    transitionUnits = 0;
}

// Segment n puts a ring at path frame 10 n + 10, rolled by 360 sin(n/3 degrees) degrees and facing
// from the previous centre, and joins it to the previous ring in slot n mod kSegmentSlots,
// overwriting the oldest segments as the tube grows. Example: n = 0 uses frame 10, roll 0, slot 0.
void Spiral::extendTube() {
    for (int32_t n = int32_t(builtCount); float(n) < targetCount; ++n) {
        const Vector3 point = pathAt(pathTrack, 10 * n + 10);
        roll = std::sin(float(n) * 0.33333f * 2.0f * kPi / 360.0f) * 360.0f;
        frameMatrix = lookAt(prevCentre, point, roll);
        // Inverting the look-at matrix carries the profile from the ring's frame into scene space.
        rigidInverse(frameMatrix);
        prevCentre = point;
        // parity swaps the two rings, so one segment's newer ring is the next segment's older one.
        parity = 1 - parity;
        for (int k = 0; k < 4; ++k)
            rings[parity][k] = transformPoint(frameMatrix, tubeProfile[k]);
        writeSegment(segmentSlots + (n % kSegmentSlots) * kSegmentFloats, rings[1 - parity],
                     rings[parity]);
    }
    builtCount = targetCount;
}

// s[1..3] oscillate around 0.04 with phases 400 units apart; at t = 0 they are 0.04, 0.0271 and
// 0.0203. Each open window places one ring at path frame k + ahead facing two frames on, rolled by
// rollRate x t, turned a quarter about x and scaled. Example: window 0 at t = 800 has k = 250,
// frame 750 facing 752, roll 2400 degrees, scale 0.04 on every axis.
int Spiral::placeRings(float t) {
    RenderList& list = renderList;
    const float s[4] = {0.0f, 0.018f * sinDegrees(t) + 0.04f,
                        0.02f * sinDegrees(t - 400.0f) + 0.04f,
                        0.02f * sinDegrees(t - 800.0f) + 0.04f};
    const Matrix34 turn = quarterTurnX();
    int added = 0;
    for (const RingWindow& win : RingWindows) {
        if (!(t > win.start && t < win.end)) continue;
        const int32_t k = int32_t((t - win.start) * 0.5f);
        frameMatrix = lookAt(pathAt(pathTrack, k + win.ahead), pathAt(pathTrack, k + win.ahead + 2),
                             win.rollRate * t);
        rigidInverse(frameMatrix);
        const float sx = win.scale == 0 ? win.size : s[win.scale];
        // Window {1400, 2400, 1600, -2, 2, 1, 2} gives sx = sy = s[1] and sz = 2 s[1].
        const float sz = win.scale == 0 ? win.size : win.size * s[win.scale];
        torusMatrix = product(product(product(camera, frameMatrix), turn), scaling(sx, sx, sz));
        const MeshObject& torus = win.torus == 1 ? torus01 : torus02;
        list.setCamera(torusMatrix);
        // The cursor walks colourTable: a ring of more faces than it holds is cut there.
        list.setFaceAttributes(reinterpret_cast<uintptr_t>(colourTable), 4);
        const uint32_t faces =
            torus.faceCount < uint32_t(kColourEntries) ? torus.faceCount : uint32_t(kColourEntries);
        list.addMesh(faces, torus.faces, torus.vertexCount, torus.vertices, win.attributes);
        ++added;
    }
    return added;
}

// Look 0 draws all kSegmentSlots x 6 triangles flat, 1 all through the indirect blend, 2 that
// blend in triangle order across slots, 3 even slots blended with the constant 128 and odd slots
// flat; any other value draws nothing.
void Spiral::drawTrough() {
    RenderList& list = renderList;
    const auto colours = reinterpret_cast<uintptr_t>(colourTable);
    const uint32_t flat = attributeWord(ModeFlatAlt);              // 0xA00000
    const uint32_t blended = attributeWord(ModeFlatBlendIndirect); // 0xA10000
    constexpr int32_t kTriangles = kSegmentSlots * 6;
    list.setFaceAttributes(colours, 4);
    switch (figureMode) {
    case 0:
        list.addTriangles(kTriangles, segmentSlots, flat);
        break;
    case 1:
        list.addTriangles(kTriangles, segmentSlots, blended);
        break;
    case 2:
        // A vertex stride of 72 bytes puts consecutive triangles one slot (216 bytes) apart:
        // the first triangle of every slot, then the second, and so on.
        list.setVertexStride(72);
        for (int j = 0; j < 6; ++j)
            list.addTriangles(kSegmentSlots, segmentSlots + 9 * j, blended);
        list.setVertexStride(12);
        break;
    case 3:
        for (int m = 0; m < kSegmentSlots / 2; ++m) {
            // Step 0 gives every face of the even slot the same value 128.
            list.setFaceAttributes(128, 0);
            list.addTriangles(6, segmentSlots + 2 * m * kSegmentFloats,
                              attributeWord(ModeFlatBlend));
            list.setFaceAttributes(colours, 4);
            list.addTriangles(6, segmentSlots + (2 * m + 1) * kSegmentFloats, flat);
        }
        break;
    default: // -1 after event 0: no trough
        break;
    }
}

// Round 1 reads the path 100 frames further on than round 0; round 0 is shifted 8 in x, round 1 8
// in y. The w angles advance by fixed steps per call, not per clock unit. Example: sprite 0 at t =
// 500 sits at path frame 590, then 690.
void Spiral::drawSprites(float t) {
    RenderList& list = renderList;
    static constexpr int32_t Lead[4] = {90, 70, 50, 30};
    static constexpr float Amplitude[4] = {10, 15, 20, 25};
    static constexpr int AnglePair[4][2] = {{3, 2}, {1, 0}, {4, 5}, {1, 5}};
    list.beginFrame();
    list.setCamera(camera);
    bindBlendTable(buffers[kOverlayTable]);
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 4; ++i) {
            SpriteEntry& e = sprites[i];
            e.point = pathAt(e.track, int32_t(t + float(Lead[i] + 100 * round)));
            const float first = w[AnglePair[i][0]], second = w[AnglePair[i][1]];
            e.point.x += Amplitude[i] * sinDegrees(first) + (round == 0 ? 8.0f : 0.0f);
            e.point.y += 10.0f * sinDegrees(second) + (round == 0 ? 0.0f : 8.0f);
            list.setFaceAttributes(reinterpret_cast<uintptr_t>(&e.desc), 0);
            list.addPoints(1, &e.point, attributeWord(ModeSprite));
        }
    target.renderFaces(list);
    w[0] += 1.4f, w[1] += 2.4f, w[2] += 2.0f, w[3] += 1.3f, w[4] += 1.2f, w[5] += 0.8f;
}

// The camera sits at path frame t looking 40 to 60 frames ahead, (sin a + 5) x 10, with a slow
// roll. Three passes render into buffers[0]: terrain, then trough and rings sorted far first, then
// sprites.
void Spiral::draw3D(float t) {
    RenderList& list = renderList;
    std::memset(buffers[0], blackIndex, kPixels);

    const float a = t * (kPi / 4) / 360.0f;
    const int32_t due = int32_t(t - segmentClock);
    const Vector3 eye = pathAt(pathTrack, int32_t(t));
    const Vector3 look = pathAt(pathTrack, int32_t((std::sin(a) + 5.0f) * 10.0f + t));
    camera = lookAt(eye, look, std::sin(t * (2 * kPi / 30) / 360.0f) * 360.0f);
    bindBlendTable(buffers[kMixTable]);
    list.setCamera(camera);

    // The remainder is kept: at t = 25 with segmentClock 0, due 25 adds 2 segments and sets
    // segmentClock to 20.
    if (due > 10) { // one segment per 10 clock units
        targetCount += float(due / 10);
        extendTube();
        segmentClock = t - float(due % 10);
    }

    // The flash: four frames towards white (levels 255, 185, 115, 45), then the new look.
    const int32_t pending = pendingMode.load(std::memory_order_relaxed);
    // The level is taken and set in one step each time: a trigger the music thread stores in
    // between keeps its 255, and so its flash.
    if (pending != figureMode) {
        int32_t level = flashLevel.load(std::memory_order_relaxed);
        if (level <= 0) {
            if (flashLevel.compare_exchange_strong(level, 0, std::memory_order_relaxed)) {
                figureMode = pending;
                setPalette(palette);
            }
        } else if (ShowClock != lastDrawnClock) {
            // fetch_sub returns the level before the step, so the fourth fade uses 45 and leaves
            // -25, which the next frame takes as done; a frame at an unchanged ShowClock does not
            // step.
            level = flashLevel.fetch_sub(70, std::memory_order_relaxed);
            fadePalette(float(level), palette, 63.0f, 63.0f, 63.0f);
            setPalette(PaletteWork);
        }
    }

    list.beginFrame();
    for (const MeshObject* m : {&terra, &terra01})
        if (m->faceCount) list.addMeshObject(*m, attributeWord(ModePerspective));
    target.renderFaces(list);

    list.beginFrame();
    drawTrough();
    placeRings(t);
    // placeRings leaves the list on the last ring's matrix, so the camera is set back.
    list.setCamera(camera);
    list.sortFaces(1); // far first
    target.renderFaces(list);

    drawSprites(t);
}

// On a sync event, copies the source into the echo and starts turning the source into kTurned;
// each later frame turns the source buffer as it then is and blends it over the echo, which goes
// to the screen.
void Spiral::runTransition(uint8_t* source) {
    if (syncFlag.load(std::memory_order_relaxed) == 1) {
        transitionActive = 1;
        syncFlag.store(0, std::memory_order_relaxed);
        transitionUnits = 0;
        transitionView.destination = buffers[kTurned];
        transitionView.source = source; // kept until the next event, whatever draws later
        transitionView.sourceSize = uint32_t(kPixels);
        transitionView.centreU = 160.0f;
        transitionView.centreV = 125.0f;
        std::memcpy(buffers[kEcho], source, kPixels);
        transitionStart = tickCount();
    }
    if (transitionActive == 0) {
        std::memcpy(ScreenBuffer8, source, kPixels);
        return;
    }
    // Units of 35 ms; unsigned difference: a wrapped counter still counts forward.
    const int32_t u = int32_t(float(tickCount() - transitionStart) * 0.028571429f);
    transitionUnits = u;
    if (u > 30) {
        transitionActive = 0; // this frame shows the previous picture
        return;
    }
    // Example: u = 10 gives angle 50, scale 0.75; u = 20 gives angle -10, scale 0.75, the scale
    // mirrored about u = 15. 30 units is about 1.05 seconds.
    if (u > 15) {
        transitionView.angle = float(90 - 5 * u);
        transitionView.scale = 1.0f - float(30 - u) * 0.025f;
    } else {
        transitionView.angle = float(5 * u);
        transitionView.scale = 1.0f - 0.025f * float(u);
    }
    rotozoom320(transitionView);
    // The echo keeps accumulating: each turned copy is laid over the last, leaving a trail.
    blendThroughTable(buffers[kTurned], buffers[kEcho], buffers[kOverlayTable], kPixels);
    std::memcpy(ScreenBuffer8, buffers[kEcho], kPixels);
}

// From 3400 the 3D picture is blended through the overlay table into the tunnel picture, which
// runTransition then shows. The white fade's level falls from 256 at 3800 to 0 at 3928.
void Spiral::drawFrame() {
    const float t = ShowClock;
    if (t < kTunnelStart) {
        draw3D(t);
        runTransition(buffers[0]);
    } else if (t < kEnd) {
        if (t >= kWhiteFade) {
            fadePalette(256.0f - 2.0f * (t - kWhiteFade), palette, 63.0f, 63.0f, 63.0f);
            setPalette(PaletteWork);
        }
        draw3D(t);
        drawTunnel(tunnel, int32_t(t - kTunnelStart), buffers[kTunnel]);
        blendThroughTable(buffers[0], buffers[kTunnel], buffers[kOverlayTable], kPixels);
        runTransition(buffers[kTunnel]);
    }
    if (t >= kEnd) finished = 1;
}

// Frees segments, spark map, lookup, the four meshes, the five tracks and the render target,
// resetting freed pointers to null.
void Spiral::release() {
    freeBlock(segmentSlots);
    segmentSlots = nullptr;
    freeBlock(tunnel.sparkMap);
    freeBlock(tunnel.tunnelLookup);
    tunnel = {};
    for (MeshObject* m : {&terra, &terra01, &torus01, &torus02})
        m->release();
    for (SpriteEntry& e : sprites) {
        delete e.track; // readTrack's tracks are plain new
        e.track = nullptr;
    }
    delete pathTrack;
    pathTrack = nullptr;
    target.releaseTarget();
}
