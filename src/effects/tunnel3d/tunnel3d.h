#pragma once
// The Tunnel3D scene (scene 8): a flight through a textured, shaded tunnel drawn with the grid
// mapper. Phases by the show clock t: the tunnel below 200 (the eye swings round inside it),
// the approach to the start of the camera path until 250, then the ball "Bola" flies through
// the tunnel on its tracks until 550 while its skin wobbles like a soft body; from 550 nothing
// is drawn and the scene ends. Its last frame, buffers[0], is handed to Esfera.
//
// The soft body: one SoftNode per vertex of the ball. Every ball frame a few vertices
// (80, 100, 120, ...) are pushed out along pulsating factors, and each push spreads to the
// neighbours breadth first over at most 20 nodes. Positions are never reset: the deformation
// of one frame is the start of the next.
//
//   buildNeighbours(nodes, count, faces, faceCount)  each node's neighbours, from its first
//                                                    eight faces (16 entries at most)
//   Tunnel3D::pushNode(i), propagateWave(node), resetNodes()
#include "core/scene.h"
#include "effects/common/grid_mapper.h"
#include "effects/common/model_textures.h"
#include "render/render_target.h"
#include "scene3d/mesh.h"
#include "scene3d/scene3d.h"

#include <atomic>
#include <cstdint>

struct Track;

constexpr int kNeighbourEntries = 16;
constexpr int kWaveLimit = 20; // queue entries one wave processes at most
constexpr int kWaveQueueSize = 100;

// Position first: the render list reads the node positions in place, sizeof(SoftNode) apart.
struct SoftNode {
    Vector3 position;                      // current position in the ball's local space
    Vector3 velocity;                      // set by the push, used within one wave
    Vector3 offsets[kNeighbourEntries];    // neighbour k's position minus the own position
    int32_t neighbours[kNeighbourEntries]; // node indices: the other two corners of each face
    int32_t pending;                       // 1: the current wave may still visit the node
    int32_t neighbourCount;                // used entries (even, at most 16)
};

// For each node D, in face order: a face (a, b, c) holding D gives its other two corners (b, c
// when D is a; a, c when D is b; a, b when D is c), each stored with its offset, while fewer
// than 15 entries are used, so a node keeps the corners of its first eight faces. An edge
// shared by two faces lists its neighbour twice. Sets pending to 1.
void buildNeighbours(SoftNode* nodes, uint32_t nodeCount, const Face* faces, uint32_t faceCount);

class Tunnel3D : public Scene {
  public:
    void load() override;
    void precalc() override;
    void release() override;
    void start() override;
    void drawFrame() override;

    // Node i pushed from its rest vertex by the factors of the angles stored last frame, then
    // its wave, then every node reset for the next push.
    void pushNode(int32_t i);
    void propagateWave(int32_t start);
    void resetNodes();

    // Sets up the nodes of the ball's vertices (positions, neighbours); the ball must be read.
    void makeNodes();
    // The tunnel of clock t into buffers[0]: the eye and camera of the phase, cast, map, shade.
    void drawTunnel(float t);
    // The ball of clock t (t >= 250) over the tunnel in buffers[0].
    void drawBall(float t);

    static constexpr int kShadeTable = 5, kOverlayTable = 6;

    std::atomic<uint8_t> syncToggle{0}; // cleared by start, read by nothing
    SoftNode* nodes = nullptr;          // owned, one per vertex of the ball
    int32_t waveQueue[kWaveQueueSize] = {};
    RenderTarget target;
    Vector3 eye{0, 0, 0};
    Vector3 transitionEye{0, 0, 0};
    Vector3 startPosition{0, 0, 0};
    Matrix34 camera{};
    Matrix34 objectMatrix{};
    Matrix34 viewMatrix{};
    float angleA = 0, angleB = 0, angleC = 0;
    float texV = 0, texU = 0;
    float shadeFactor = 0;
    float nearPlane = 1.0f, farPlane = 65536.0f, focal = 512.0f, scaleX = 320.0f, scaleY = 200.0f;
    Scene3D model;
    KeptTextures keptTextures; // what the first start bound from the model
    Track* cameraPosition = nullptr;
    Track* cameraTarget = nullptr;
    Track* cameraRoll = nullptr;
    MeshObject ball;
    MapGrid grid;
};
