#pragma once
// The Catedral scene (scene 1): a camera flight through a textured stone interior lit only by
// eight drifting lamps. The model is drawn with depth into the scene's frame; the glow pass then
// rebuilds each pixel's camera-space position from the depth buffer, sums the lamps' falloff
// and lights or darkens the pixel through a 256-level colour table. Unlit parts stay black.
// Lamp sizes grow over the first 50 frames; from then on most of them swell and shrink in a
// triangle pulse on every sync event of the music, and one flickers at random. Ends at 1650.
//
//   lightSizes(t, pulse, flicker, sizes)   the eight lamp sizes of a frame
//   CatedralPulse::update(t, syncEvent)    the pulse's level, restarted by a pending event
//   GlowData::build(palette)               colour table, pixel rays and falloff (at load)
//   applyLightGlow(glow, lights, ...)      the per-pixel lighting of one frame (and its plain twin)
//   collectTexturedMeshes(model, ...)      the meshes drawn: those with mapping coordinates
#include "core/scene.h"
#include "effects/common/model_textures.h"
#include "render/render_target.h"
#include "scene3d/mesh.h"
#include "scene3d/scene3d.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct Track;

constexpr int kCatedralLights = 8;
constexpr int kCatedralMeshes = 100;
constexpr int kGlowPixels = 320 * 200;

// The sizes (in light-size units: a lamp of size s reaches 63.75·s units) of the eight lamps at
// clock t, with the pulse level p (0..2) and the flicker lamp's size.
void lightSizes(float t, float pulseLevel, float flicker, float sizes[kCatedralLights]);

// The flicker lamp's size from a fresh draw of the show's generator at clock t: an angle of
// trunc((draw mod 360) x t) degrees, so the size swings 3 +- 0.5 with a period of 360 degrees.
float flickerSize(int32_t draw, float t);

// A triangle pulse 0 -> 2 -> 0 whose halves last `length` frames (the sync event number).
struct CatedralPulse {
    int32_t elapsed = 0; // whole frames since the pulse started
    int32_t length = 0;
    int32_t active = 0;
    float level = 0.0f;
    float start = 0.0f; // clock at the start of the pulse

    // Only from clock 50 on: a pending event (taken and cleared) restarts the pulse.
    void update(float t, std::atomic<int32_t>& syncEvent);
};

// A lamp in camera space; scale is 1 / its size (not finite for size 0: the lamp adds nothing).
struct CameraLight {
    float x, y, z, scale;
};

struct GlowData {
    std::vector<uint8_t> table;    // 256 levels x 256 colours: level 192 keeps the colour
    std::vector<float> pixelRays;  // per pixel (x, y) of camera space at z = 1
    std::vector<uint16_t> falloff; // [a][b][c] at a·4096 + b·64 + c
    // The same falloff by squared distance a² + b² + c² (0..3·63², then one entry of padding for
    // the wide gather): what the fast pass reads, 24 KB that stay in the first-level cache where
    // the 512 KB cube does not.
    std::vector<uint16_t> falloffBySquare;
    void buildTable(const uint8_t* palette, const uint8_t glowColour[3]);
    void buildRays(float scaleX, float scaleY);
    void buildFalloff();
    void release();
};

// How the fast pass sums a lamp over a row: one pair at a time, four (SSE2) or eight (AVX2 with
// FMA, where the processor has them). All give the same bytes.
enum class GlowKernel { Plain, Sse2, Avx2 };
bool glowKernelAvailable(GlowKernel kernel);
GlowKernel bestGlowKernel(); // the widest available

// Lights the frame (320x200, depth 65536/z per pixel) into out, one level per pixel pair. Each
// lamp visits only the pairs it can reach; the output is byte for byte that of the plain twin,
// which visits every pair with every lamp. A kernel not available falls back to Plain.
void applyLightGlow(const GlowData& glow, const CameraLight lights[kCatedralLights],
                    const uint8_t* frame, const float* depth, uint8_t* out,
                    GlowKernel kernel = bestGlowKernel());
void applyLightGlowPlain(const GlowData& glow, const CameraLight lights[kCatedralLights],
                         const uint8_t* frame, const float* depth, uint8_t* out);

// Prepares every mesh with mapping coordinates into meshes (at most capacity) in directory
// order; returns their number. Meshes without a "Mappings list" are not drawn.
int32_t collectTexturedMeshes(Scene3D& model, MeshObject* meshes, int32_t capacity);

class Catedral : public Scene {
  public:
    void load() override;
    void precalc() override;
    void release() override;
    void start() override;
    void drawFrame() override;

    std::atomic<int32_t> syncEvent{0}; // the last sync event heard; 0 none pending

    float glowScaleX = 312.5f, glowScaleY = 195.3125f;
    uint8_t glowColour[3] = {0, 0, 0}; // what glow level 0 fades to
    const uint8_t* glowPalette = nullptr;
    RenderTarget target;
    float nearPlane = 1.0f, farPlane = 65536.0f, focal = 500.0f;
    float scaleX = 312.5f, scaleY = 195.3125f;
    Scene3D model;
    KeptTextures keptTextures; // what the first start bound from the model
    Track* cameraPosition = nullptr;
    Track* cameraTarget = nullptr;
    Track* cameraRoll = nullptr;
    MeshObject meshes[kCatedralMeshes];
    int32_t meshCount = 0;
    Vector3 lightPositions[kCatedralLights] = {};
    Track* lightTracks[kCatedralLights] = {};
    Matrix34 camera = {};
    CatedralPulse pulse;
    GlowData glow;
    CameraLight cameraLights[kCatedralLights] = {};
};
