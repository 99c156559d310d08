#pragma once
// The Spiral scene (scene 3): the camera flies along the path of "Box01" in "spiral.3ds" over a
// textured setting ("Terra", "Terra01") while a twisted trough of 32 segments is rebuilt ahead
// of it, one segment per 10 clock units. Music cues change the trough's look after a short
// white flash (events 1..4 give figure modes 0..3, event 0 gives -1: no trough); rings of
// "addon.3ds" are placed on the path in eight time windows for the camera to fly through; four
// glints float ahead. Event 5 throws a one-second turning, zooming echo of the picture that
// leaves a trail. From clock 3400 a tunnel of sparks lies under the 3D picture, from 3800 the
// palette fades to white, and the scene ends itself at 3928 (or on event 153).
//
// Each frame draws three passes into buffers[0]: the setting (painter's order, no depth), the
// trough and the rings (sorted far first), the glints (through the overlay table).
//
// The scene's own steps, free functions so they can be checked alone:
//   rigidInverse(m)                 in place: the inverse of a rotation with translation
//   writeSegment(slot, older, newer)  the six triangles between two rings of the trough
//   buildTunnelLookup(lookup)       per pixel: 256 x depth + angle into the spark texture
//   stampSpark(map, column, row)    one 5x5 spark added where the texture holds 64 or less
//   drawTunnel(tunnel, a, dst)      the tunnel picture at depth offset a, then a >> 2 sparks
#include "core/scene.h"
#include "effects/common/rotozoom.h"
#include "render/render_target.h"
#include "scene3d/mesh.h"

#include <atomic>
#include <cstdint>

struct Track;

constexpr int kSegmentSlots = 32;
constexpr int kSegmentFloats = 54; // six triangles of three corners of x, y, z: 216 bytes
constexpr int kColourEntries = 300;
constexpr int kTunnelPixels = 64000;

// In place: with e_k the squared length of row k, the new row k is column k / e_k and the new
// translation k is -(new row k . old translation). A row of length 0 first resets M to the
// identity (whose inverse is itself).
void rigidInverse(Matrix34& m);

// The six triangles of a segment, older ring O, newer ring N:
// (O0, O1, N0), (N0, O1, N1), (O1, O2, N1), (N1, O2, N2), (O2, O3, N2), (N2, O3, N3).
void writeSegment(float* slot, const Vector3 older[4], const Vector3 newer[4]);

struct SparkTunnel {
    uint8_t* sparkMap = nullptr;      // 256 x 256, all 0 at load, never cleared
    uint16_t* tunnelLookup = nullptr; // 320 x 200 entries of 256 x depth + angle
};

// Entry 320 y + x: 0 within distance 1 of the centre (160, 100); otherwise 256 x depth + angle
// with c = sqrt((y - 100)^2 + 0.625 (x - 160)^2) in single precision,
// angle = trunc(256/pi x atan((y - 100.5) / (x - 160.5))) AND 255 and
// depth = trunc(256 c / (c + 22.6407470703125)) AND 255.
void buildTunnelLookup(uint16_t* lookup);
// Each cell of the 5x5 pattern at (row + p) x 256 + column + q (mod 65536) gains the pattern's
// value >> 1 if it holds 64 or less.
void stampSpark(uint8_t* sparkMap, int32_t column, int32_t row);
// dst[i] := 255 - sparkMap[(lookup[i] - 256 a) mod 65536] for every pixel, then for a > 3,
// a >> 2 sparks at (column r2 mod 256, row a + r1 mod 16), r1 and r2 drawn from the show's
// generator in that order.
void drawTunnel(SparkTunnel& tunnel, int32_t a, uint8_t* dst);

// Rx(pi/2): the quarter turn about x that stands a ring modelled flat (axis up) across the path.
Matrix34 quarterTurnX();

struct SpriteEntry {
    Vector3 point = {0, 0, 0};
    Track* track = nullptr; // its own copy of the path
    SpriteDesc desc = {0, 94.0f, 2};
};

class Spiral : public Scene {
  public:
    Spiral();
    void load() override;
    void precalc() override;
    void release() override;
    void start() override;
    void drawFrame() override;

    // A cue of the music (on its thread): flash, then the trough takes look `look` (-1..3).
    void trigger(int32_t look);

    void extendTube();
    // Adds the rings of the windows open at clock t; returns how many were added.
    int placeRings(float t);
    void draw3D(float t);
    void runTransition(uint8_t* source);
    // The trough of the current figure mode added to the list (the list's camera as set).
    void drawTrough();

    static constexpr int kMixTable = 5, kOverlayTable = 6;
    static constexpr int kTunnel = 1, kEcho = 3, kTurned = 4;

    std::atomic<uint8_t> syncFlag{0}; // an echo was cued
    std::atomic<int32_t> pendingMode{0};
    std::atomic<int32_t> flashLevel{0};
    int32_t figureMode = 0;

    // The rings' blended modes take the low byte of the cursor's address as their colour:
    // aligned to 256 bytes, entry i gives colour 4 i mod 256 wherever the scene lives.
    alignas(256) uint32_t colourTable[kColourEntries] = {};
    Track* pathTrack = nullptr;
    MeshObject terra, terra01, torus01, torus02;
    SpriteEntry sprites[4];
    SparkTunnel tunnel;
    RenderTarget target;

    Vector3 tubeProfile[4] = {};
    Vector3 rings[2][4] = {};
    float* segmentSlots = nullptr; // 32 slots of 54 floats
    float builtCount = 0, targetCount = 0;
    float segmentClock = 0;
    int32_t parity = 0;
    Vector3 prevCentre = {0, 0, 0};
    float roll = 0;
    Matrix34 frameMatrix = {};
    Matrix34 camera = {};
    Matrix34 torusMatrix = {};

    uint8_t transitionActive = 0;
    int32_t transitionUnits = 0;
    uint32_t transitionStart = 0;
    Rotozoom transitionView;
    float w[6] = {}; // the glints' wobble angles, degrees; never reset

  private:
    void loadPictures();
    void drawSprites(float t);
};
