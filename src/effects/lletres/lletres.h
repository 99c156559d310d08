#pragma once
// The Lletres scene (scene 10), "letters". Two textured spheres seen from inside, turning, are
// cast with the grid mapper and blended through a table into one background. Below clock 256
// the background dissolves in from Esfera's last image through a threshold picture while the
// display palette cross-fades from Esfera's palette; from 256 on, every music event 1 adds one
// of five words (each drawn three times, jittered, in random glyphs of three fonts) and pulses
// a 400-node rope that writhes in front, turning in 3D, drawn as lines. The scene ends itself
// at 2500 (the music's event 153 may end it first).
//
// buffers[0] sphere layer 1, the words and the rope (the scene's frame); [1] sphere layer 2;
// [2] a black frame standing in for a missing source frame; [5] the blend table
// "trans01.lle". bitmaps[0], [1] the sphere textures "lleimg01.gif", "lleimg02.gif" (256x256,
// remapped to the palette), [2] the thresholds "gn07.gif" (at least 320x200, raw bytes).
//
// The scene's own steps, free functions so they can be checked alone:
//   buildRope(nodes)                   the helix of 400 nodes as load makes it
//   relaxFrom(start, queue)            one breadth-first relaxation pass from a node
//   integrateRope(nodes)               moves every node by its velocity
//   projectRope(nodes, R, points, ...) the rope turned by R and put in perspective
//   drawRopeSegment(buffer, A, B)      one projected segment as a Bresenham line
//   dissolveByMap(frame, source, thresholds, t)
//   requireThresholdSize(picture, name)
//
// Like every scene object it is a global: everything but its type starts at zero, and
// jitterIndex is never reset, so the jitter runs on across frames and words.
#include "core/scene.h"
#include "effects/common/grid_mapper.h"
#include "scene3d/math3d.h"

#include <atomic>
#include <cstdint>

struct BitmapFont;

constexpr int kRopeNodes = 400;
constexpr int kRopeQueue = 700; // entries of one relaxation pass's queue
constexpr int kWordCount = 5;
constexpr int kJitterCount = 10;

// Fields in the old record's order. The two end nodes are linked to by their neighbours but
// have no links of their own, so they never move.
struct RopeNode {
    Vector3 position;
    Vector3 velocity;       // this frame's accumulated displacement
    Vector3 linkVectors[4]; // to each linked node, as last refreshed
    RopeNode* links[4];     // linked nodes
    int32_t fixed;          // nonzero: never queued by the relaxation
    int32_t pending;        // 1: not yet relaxed this frame
    int32_t linkCount;      // links in use, 0..4
};

// A rope node after turning and perspective: x and y on the projection plane, z the depth.
struct RopePoint {
    float x, y, z;
};

// Node i at (i - 200, 30 sin(2 i 0.10472), 30 cos(2 i 0.10472)); nodes 1..398 linked to i - 1
// and i + 1 with their link vectors, pending; the end nodes unlinked and not pending.
void buildRope(RopeNode* nodes);

// Relaxes `start` and, breadth first, every pending unfixed node it reaches, while the queue
// (room for kRopeQueue entries) has room: velocity += 0.13 x (the sum of the node's stored
// link vectors), then the link vectors are refreshed. Returns the number of nodes queued.
int32_t relaxFrom(RopeNode& start, RopeNode** queue);

// position += velocity, velocity := 0, pending := 1, for all kRopeNodes nodes.
void integrateRope(RopeNode* nodes);

// Points 1..398: P = R position, point = (256 P.x / (P.z + 500) - 10, 256 P.y / (P.z + 500),
// P.z), pushed 100 further (z + 100) when `pushed`. Points 0 and 399 are not written.
void projectRope(const RopeNode* nodes, const Matrix34& rotation, RopePoint* points, bool pushed);

// Both points projected once more (s = 256 / (z + 256), screen x = s x + 160, y = s y + 100,
// truncated) and joined by a Bresenham line in colour (128 - A.z truncated) & 255, through
// RowOffsets. Only pixels with 0 < x < 320 and 0 < y < 200 are written; B's own pixel is not
// drawn, and a segment of zero length draws nothing.
void drawRopeSegment(uint8_t* buffer, RopePoint a, RopePoint b);

// frame[i] := source[i] wherever thresholds[i] >= level, for the 64000 pixels, with level t
// rounded to the nearest integer, halves to even, at most 255 (t runs from 0 to below 256).
void dissolveByMap(uint8_t* frame, const uint8_t* source, const uint8_t* thresholds, float t);

// The dissolve reads 64000 threshold bytes: a picture narrower than 320 or lower than 200 is
// freed and refused (fatal error 22 with its name and size).
void requireThresholdSize(BitMap* picture, const char* name);

class Lletres : public Scene {
  public:
    void load() override;
    void release() override;
    void start() override;
    void drawFrame() override;

    // The two sphere layers blended into buffers[0].
    void drawBackground();
    // Takes a pending event 1 as one more word (at most five), then draws the words.
    void drawWords();
    // Drives, relaxes, moves, turns and draws the rope into buffer; `pulse` pushes it back
    // for a frame in which the rope steps.
    void animateRope(uint8_t* buffer, bool pulse);

    static constexpr int kBlendTable = 5;

    std::atomic<int32_t> syncFlagA{0}; // event 1: the rope's pulse
    std::atomic<int32_t> syncFlagB{0}; // event 1: the next word
    uint8_t* sourceFrame = nullptr;    // Esfera's second buffer, handed over before the scene runs
    uint8_t* sourcePalette = nullptr;  // Esfera's palette

    BitmapFont* fonts[3] = {}; // "font1.gif", "font4.gif", "font3.gif"
    uint8_t black = 0, grey = 0, white = 0;
    Vector3 eye = {};
    Matrix34 frame = {};
    MapGrid grid = {};
    // The layer values, stored at the end of each frame for the next.
    float v1 = 0, u1 = 0, v2 = 0, u2 = 0, p = 0, q = 0, r = 0;
    // The rope's angles (degrees for e, d, c), advanced in real time.
    float ropeE = 0, ropeD = 0, ropeC = 0, ropeA = 0, ropeR2 = 0;
    char words[kWordCount][20] = {};
    int16_t wordX[kWordCount] = {}, wordY[kWordCount] = {};
    int8_t jitterX[kJitterCount] = {}, jitterY[kJitterCount] = {};
    int32_t wordCount = 0;
    int32_t jitterIndex = 0;
    RopeNode rope[kRopeNodes] = {};
    RopePoint points[kRopeNodes] = {};
    RopeNode* queue[kRopeQueue] = {};
    uint32_t ropeStepTime = 0;
    bool ropeTimed = false; // the step time was taken at the first rope frame
};
