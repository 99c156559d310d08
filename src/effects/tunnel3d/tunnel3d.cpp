/*
 * Draws a textured tunnel seen from a moving eye and, from clock 250, a wobbling ball inside it,
 * until clock 550, when the scene marks itself finished. precalc builds the scene's palette and
 * its shade and overlay tables from three pictures and writes them out. load reads these back
 * along with two textures, the camera tracks and the ball mesh, and links the ball's vertices into
 * soft nodes. Each frame, drawTunnel casts and shades the cylinder into buffers[0], and drawBall
 * pushes some nodes, lets each push spread as a damped wave and renders the ball's faces over the
 * tunnel. Angles stored in one frame steer the next frame's eye and pushes.
 */
#include "effects/tunnel3d/tunnel3d.h"

#include "assets/data_source.h"
#include "assets/files.h"
#include "assets/fixed_assets.h"
#include "assets/gif.h"
#include "assets/palette.h"
#include "assets/palette_tables.h"
#include "effects/common/shade_table.h"
#include "effects/common/sized_picture.h"
#include "render/render_list.h"
#include "scene3d/track.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kPaletteFile = "pal01.t3d";
constexpr const char* kShadeFile = "trans01.t3d";
constexpr const char* kOverlayFile = "trans02.t3d";
constexpr const char* kModelFile = "bola.3ds";
constexpr const char* kBallName = "Bola";
constexpr const char* kBallMaterial = "BOLATUNNEL";
constexpr int kTextureSide = 256;
constexpr uint32_t kTextureFormat = 264;
constexpr uint32_t kFrameBytes = 320 * 200;
constexpr int32_t kPrecalcColours = 1280; // three pictures of at most 256 colours each

// Clock marks: the eye swings freely until 200, glides to the first point of Camera01's path until
// 250, then follows the track with the ball shown until 550.
constexpr float kApproach = 200.0f, kBallPhase = 250.0f, kEndClock = 550.0f;
constexpr float kRadius = 2500.0f;
constexpr float kTextureSpeed = 1706.6666f;        // texture offset per clock unit, both ways
constexpr float kAngleUnit = 0.02454369260617026f; // 2 pi / 256
constexpr float kFarShade = 0.008f;                // shade factor of the approach and the ball
constexpr int32_t kFirstPushed = 80, kPushEvery = 20;
// With these, pushNode's argument is 2 pi (i + angle) / 360 radians, so the wobble repeats every
// 360 steps of i + angle.
constexpr float kDegreesTurn = 6.2831855f, kPerDegree = 0.0027777778f;
constexpr float kWaveGain = 0.08f, kWaveDamping = 0.18f;
constexpr uint32_t kBallAttributes = attributeWord(ModeAffine, CullKeepPositive); // 0x1310000

void loadModel(Scene3D& model) {
    model.loadFile(dataSource.pathFor(kModelFile), dataSource.offsetOf(kModelFile),
                   dataSource.sizeOf(kModelFile));
}

BitMap* loadNamed(const char* name) {
    return loadGif(dataSource.pathFor(name), dataSource.offsetOf(name));
}

// A texture the mapper and the affine drawer index as 256 x 256, in the scene's palette.
BitMap* loadTexture(const char* name, const uint8_t* palette) {
    BitMap* b = loadSizedPicture(name, kTextureSide, kTextureSide);
    remapPixels(256, b->palette, palette, b->pixels, b->size);
    return b;
}

static_assert(offsetof(SoftNode, position) == 0, "the list reads a node as its position");

} // namespace

// Each node lists, for every face it is a corner of, the face's other two corners. Each entry's
// offset is the rest-shape vector from the node to that neighbour. The scan runs over all faces
// for every node.
void buildNeighbours(SoftNode* nodes, uint32_t nodeCount, const Face* faces, uint32_t faceCount) {
    for (uint32_t d = 0; d < nodeCount; ++d) {
        SoftNode& node = nodes[d];
        int32_t n = 0;
        // The limit is checked before a face is taken and each face adds two entries, so a node
        // can end with 16. A corner shared by two faces is listed once per face.
        for (uint32_t f = 0; f < faceCount && n < 15; ++f) {
            const Face& face = faces[f];
            int32_t given[2];
            if (face.a == d)
                given[0] = face.b, given[1] = face.c;
            else if (face.b == d)
                given[0] = face.a, given[1] = face.c;
            else if (face.c == d)
                given[0] = face.a, given[1] = face.b;
            else
                continue;
            for (int32_t g : given) {
                node.neighbours[n] = g;
                node.offsets[n] = nodes[g].position - node.position;
                ++n;
            }
        }
        node.neighbourCount = n;
        // pending 1 marks a node as not yet moved by the current wave.
        node.pending = 1;
    }
}

// Rebuilding from the rest vertices throws away the drift earlier frames left in the node
// positions.
void Tunnel3D::makeNodes() {
    delete[] nodes;
    nodes = new SoftNode[ball.vertexCount]();
    for (uint32_t i = 0; i < ball.vertexCount; ++i)
        nodes[i].position = ball.vertices[i];
    buildNeighbours(nodes, ball.vertexCount, ball.faces, ball.faceCount);
}

void Tunnel3D::precalc() {
    BitMap* pictures[3] = {loadNamed("t3d01.gif"), loadNamed("t3d02.gif"), loadNamed("t3d04.gif")};
    // Colours from all three pictures are pooled with their weights, at most 1280, before one
    // 256-colour palette is reduced from them.
    std::vector<uint8_t> colours(size_t(kPrecalcColours) * 3);
    std::vector<int32_t> weights(kPrecalcColours);
    int32_t colourCount = 0;
    for (const BitMap* b : pictures)
        collectColours(b->palette, b->pixels, b->size, colours.data(), weights.data(), colourCount,
                       kPrecalcColours);
    auto* reduced = static_cast<uint8_t*>(allocBlock(1, kPaletteBytes));
    reducePalette(colours.data(), weights.data(), reduced, colourCount);
    // The palette's colours from black outwards: index order follows brightness, roughly.
    uint8_t* pal = nearestDistinctColours(0, 0, 0, reduced, 256);
    writePalette(pal, dataSource.pathFor(kPaletteFile), 0);

    auto* table = static_cast<uint8_t*>(allocBlock(1, kTableBytes));
    buildShadeTable(pal, table);
    writeTable(table, dataSource.pathFor(kShadeFile), 0);
    // The shade table has already been written, so the same block can be reused for the overlay
    // table.
    buildOverlayTable(pal, table, 0);
    writeTable(table, dataSource.pathFor(kOverlayFile), 0);

    freeBlock(table);
    freeBlock(pal);
    freeBlock(reduced);
    for (BitMap* b : pictures)
        freeBitMap(b);
}

void Tunnel3D::load() {
    palette = readPaletteAsset(kPaletteFile);
    buffers[kShadeTable] = readTableAsset(kShadeFile);
    buffers[kOverlayTable] = readTableAsset(kOverlayFile);
    // Only the first two pictures become textures; t3d04 only shapes the palette.
    bitmaps[0] = loadTexture("t3d01.gif", palette);
    bitmaps[1] = loadTexture("t3d02.gif", palette);

    loadModel(model);
    cameraPosition = model.readTrack("Camera01", TrackType::Position);
    cameraTarget = model.readTrack("Camera01", TrackType::Target);
    cameraRoll = model.readTrack("Camera01", TrackType::Roll);
    ball.positionTrack = model.readTrack(kBallName, TrackType::Position);
    ball.rotationTrack = model.readTrack(kBallName, TrackType::Rotation);
    ball.scaleTrack = model.readTrack(kBallName, TrackType::Scale);
    ball.animated = 1;
    ball.vertices = model.readVertices(kBallName, VertexFlags::ToLocalSpace);
    ball.vertexCount = model.lastCount;
    ball.faces = model.readFaces(kBallName);
    ball.faceCount = model.lastCount;
    ball.faceDataSize = sizeof(FaceMapping);
    ball.faceData = model.readMapping(kBallName, sizeof(FaceMapping), MaterialFromGroups);
    makeNodes();
}

void Tunnel3D::start() {
    nearPlane = 1.0f, farPlane = 65536.0f, focal = 512.0f, scaleX = 320.0f, scaleY = 200.0f;
    renderList.setFrustum(focal, nearPlane, farPlane);
    renderList.setYScale(1.312f);
    target.initTarget(scaleX, scaleY, 160, 100, 320, 200, nearPlane, farPlane, buffers[0]);
    bindBlendTable(buffers[kOverlayTable]);
    target.bindTarget();
    angleA = angleB = angleC = texV = texU = 0;
    // On the first start the model is still loaded, so the ball's material gets its texture and
    // the model's data is dropped.
    if (model.loaded()) {
        const BitMap* skin = bitmaps[1];
        target.setTexture(model.materialIndexOf(kBallMaterial), skin->pixels, skin->width,
                          skin->height, kTextureFormat);
        keptTextures.keep(target);
        model.unload();
    } else {
        // A later start (the scene entered again): the ball, the eye and the matrices the
        // frames carry from one to the next as load left them.
        keptTextures.bindAgain(target);
        makeNodes();
        eye = transitionEye = startPosition = {0, 0, 0};
        camera = objectMatrix = viewMatrix = {};
    }
    syncToggle.store(0, std::memory_order_relaxed);
}

void Tunnel3D::drawTunnel(float t) {
    float f;
    Vector3 from;
    if (t < kBallPhase) {
        // The camera's orientation at frame 0 is held until the ball comes.
        camera = cameraMatrixAt(0, cameraPosition, cameraTarget, cameraRoll, TrackMode::Repeat);
        if (t < kApproach) {
            // The eye swings by the angles stored last frame.
            eye.x = std::sin(angleA * kAngleUnit) * std::cos(angleB * kAngleUnit) * 1500.0f;
            eye.y = std::cos(angleC * kAngleUnit) * 1550.0f;
            // The angles are stored after the eye has used them, so each frame swings by the
            // previous frame's values. At t = 0, eye.x is 0 and eye.y is 1550.
            angleA = 2.6666667f * t;
            angleB = 2.0f * t;
            angleC = -3.3333333f * t;
            // 0.048 - 0.0002 t: this gives 0.048 at t = 0 and 0.008 at t = 200, which equals
            // kFarShade, so the shade does not jump when the approach ends.
            shadeFactor = 0.04f - t * 0.005f * 0.04f + 0.008f;
            f = -shadeFactor;
            from = eye;
        } else {
            startPosition = evalVector(cameraPosition, 0, TrackMode::Repeat);
            // h runs from 0 at 200 to 1 at 250; t = 225 puts the eye midway. Only x and y are
            // blended.
            const float h = (t - kApproach) * 0.02f;
            transitionEye.x = (1.0f - h) * eye.x + h * startPosition.x;
            transitionEye.y = (1.0f - h) * eye.y + h * startPosition.y;
            f = -kFarShade;
            from = transitionEye;
        }
    } else {
        // The track is sampled at whole clock units counted from the ball's arrival.
        const int32_t g = int32_t(t - kBallPhase);
        camera = cameraMatrixAt(g, cameraPosition, cameraTarget, cameraRoll, TrackMode::Repeat);
        eye = evalVector(cameraPosition, g, TrackMode::Repeat);
        f = -kFarShade;
        from = eye;
    }
    // The two offsets have opposite signs, so the texture scrolls both ways along the cylinder.
    texU = -kTextureSpeed * t;
    texV = kTextureSpeed * t;
    castCylinder(grid, from, camera, kRadius, texU, texV, f);
    mapTexture(grid, bitmaps[0]->pixels, buffers[0]);
    shadeWithTable(grid, buffers[kShadeTable], buffers[0]);
}

void Tunnel3D::drawBall(float t) {
    const int32_t g = int32_t(t - kBallPhase);
    renderList.beginFrame();
    renderList.setCamera(viewMatrix); // read by addMesh below, after the product is stored
    objectMatrix =
        objectMatrixAt(g, ball.positionTrack, ball.rotationTrack, ball.scaleTrack, TrackMode::Hold);
    viewMatrix = camera;
    multiply(viewMatrix, objectMatrix);
    // Nodes 80, 100, 120 and so on are pushed. Each push's wave is independent, because pushNode
    // clears velocities and marks afterwards.
    for (int32_t i = kFirstPushed; i < int32_t(ball.vertexCount); i += kPushEvery)
        pushNode(i);
    // These angles drive the next frame's pushes.
    angleA = 8.0f * t;
    angleB = 6.0f * t;
    angleC = 4.0f * t;
    renderList.setFaceAttributes(uintptr_t(ball.faceData), sizeof(FaceMapping));
    // The list reads the node positions in place.
    renderList.setVertexStride(int32_t(sizeof(SoftNode)));
    renderList.addMesh(ball.faceCount, ball.faces, ball.vertexCount, nodes, kBallAttributes);
    // The 12-byte stride of plain three-float vertices is restored for later meshes.
    renderList.setVertexStride(12);
    renderList.sortFaces(1); // far first
    target.renderFaces(renderList);
}

void Tunnel3D::drawFrame() {
    const float t = ShowClock;
    if (t < kEndClock) {
        drawTunnel(t);
        if (t >= kBallPhase) drawBall(t);
        std::memcpy(ScreenBuffer8, buffers[0], kFrameBytes);
    }
    // From 550 on nothing is drawn or copied; the scene only reports itself finished.
    if (t >= kEndClock) finished = 1;
}

void Tunnel3D::pushNode(int32_t i) {
    const Vector3 v = ball.vertices[i];
    // Example: for i = 80 at angle 0, the argument is 80 x 2 pi / 360 = 80 degrees in radians. The
    // x factor is then sin 80 degrees x 0.5 + 1.5 = 1.99 and the y factor is 1.59. Factors stay
    // between 1 and 2.
    const float a = float(i) * kDegreesTurn;
    const Vector3 p = {(std::sin((a + angleA * kDegreesTurn) * kPerDegree) * 0.5f + 1.5f) * v.x,
                       (std::cos((a + angleB * kDegreesTurn) * kPerDegree) * 0.5f + 1.5f) * v.y,
                       (std::sin((a + angleC * kDegreesTurn) * kPerDegree) * 0.5f + 1.5f) * v.z};
    // The kick is the distance from the rest vertex to its scaled point, not from the node's
    // drifted position.
    nodes[i].velocity = p - v;
    propagateWave(i);
    // Positions are kept while marks and velocities are cleared, so the ball's shape carries over
    // from one push and frame to the next.
    resetNodes();
}

void Tunnel3D::propagateWave(int32_t start) {
    waveQueue[0] = start;
    int32_t count = 1;
    // count grows while the loop runs, so nodes are handled in the order they were queued,
    // spreading outward from the start.
    for (int32_t j = 0; j < count; ++j) {
        SoftNode& c = nodes[waveQueue[j]];
        Vector3 sum = {0, 0, 0};
        for (int32_t k = 0; k < c.neighbourCount; ++k)
            sum = sum + c.offsets[k];
        // The node moves toward its neighbours' mean. Example: two offsets of (1, 0, 0) with no
        // velocity move it 0.16 in x, and it keeps 0.0288.
        c.velocity = c.velocity + kWaveGain * sum;
        c.position = c.position + c.velocity;
        // The damped velocity is only used again if this node is dequeued a second time before the
        // reset.
        c.velocity = kWaveDamping * c.velocity;
        c.pending = 0;
        for (int32_t k = 0; k < c.neighbourCount; ++k) {
            const int32_t n = c.neighbours[k];
            c.offsets[k] = nodes[n].position - c.position;
            // The queue holds kWaveLimit entries of its hundred: a node may be queued twice.
            if (nodes[n].pending == 1 && count < kWaveLimit) waveQueue[count++] = n;
        }
    }
}

void Tunnel3D::resetNodes() {
    for (uint32_t i = 0; i < ball.vertexCount; ++i) {
        nodes[i].pending = 1;
        nodes[i].velocity = {0, 0, 0};
    }
}

void Tunnel3D::release() {
    ball.release();
    delete[] nodes;
    nodes = nullptr;
    // The camera tracks read in load are deleted and nulled, so deleting them again is harmless.
    for (Track** track : {&cameraPosition, &cameraTarget, &cameraRoll}) {
        delete *track;
        *track = nullptr;
    }
    target.releaseTarget();
    model.unload();
}
