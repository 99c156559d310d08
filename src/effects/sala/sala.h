#pragma once
// The Sala scene (scene 2): a camera flight through a textured hall in white distance fog, with
// a blended water surface, two flare sprites following the stars, an affine-mapped cup, a tower
// that stops at the end of its tracks and a fountain of up to 400 sparks drawn as dots. Music
// event 1 waves the picture sideways for about half a second (on the tick source). Phases by
// the show clock t: fade-in from black below 32, the hall until 1000 (near records first from
// 950), then the last picture spins and zooms blended over itself while the palette fades to
// black; the scene ends itself at 1100.
//
// The scene's own steps, free functions so they can be checked alone:
//   buildFogTable(palette, r, g, b)   row a, column j: colour j moved towards (r, g, b) by a/256
//   salaTextureName(group, out)       the texture group's name with its first two characters "s_"
//   startSpark / advanceSparks         the fountain's birth and per-call motion
//   applyFog / applyFogPlain           every pixel through the fog row of its depth
//   wobbleCopy(source, dest, level)    the sideways wave of rows 1..198
#include "core/scene.h"
#include "effects/common/rotozoom.h"
#include "render/render_target.h"
#include "scene3d/mesh.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// Position first: the render list reads the sparks in place as vertices 28 bytes apart.
struct Spark {
    float x, y, z;    // scene space
    float vx, vy, vz; // velocity
    float age;
};
static_assert(sizeof(Spark) == 28);

constexpr int kSparkLimit = 400;
constexpr float kFountainHeight = 125.0f; // sparks are born at y = 125 and reborn below it

// A new 65536-byte table (allocBlock): per component c = round(a/256 x (P_j - W) + W) in single
// precision, halves to even, then the nearest palette colour. Row 0 is the colour nearest to W
// in every column, row 255 almost the palette itself.
uint8_t* buildFogTable(const uint8_t* palette, float red, float green, float blue);

// The texture file of a texture group: its name with the first two characters replaced by
// "s_" ("T_ROCK.GIF" gives "s_ROCK.GIF"). False (and nothing written) for a name shorter than
// two characters, such as the group of materials without a map: it has no texture.
bool salaTextureName(const char* groupName, char* out, size_t size);

// Birth of spark i in load: four numbers r1..r4 from the show's generator, in that order.
void startSpark(Spark& spark, int i);
// One call's motion of the first `count` sparks (a spark below the fountain's height is reborn
// there with two numbers r1, r2), then count grows by 2 up to 400.
void advanceSparks(Spark* sparks, int32_t& count);

// pixel := table[256 a + pixel], a = round(0.5 x depth) (halves to even) at most 255.
// applyFog works sixteen pixels a step; applyFogPlain is its one-pixel-a-time twin.
void applyFog(uint8_t* colour, const float* depth, const uint8_t* fogTable, int32_t count);
void applyFogPlain(uint8_t* colour, const float* depth, const uint8_t* fogTable, int32_t count);

// Rows 1..198 of a 320x200 picture copied with the row shifted by (6 W[y mod 12]) / level
// (level kept in 1..5, truncated towards zero; positive shifts left). Rows 0 and 199 of the
// destination are not written.
void wobbleCopy(const uint8_t* source, uint8_t* destination, int32_t level);

class Sala : public Scene {
  public:
    Sala();
    void precalc() override;
    void load() override;
    void start() override;
    void drawFrame() override;
    void release() override;

    // Loads the model, then each texture group's picture into bitmaps[g] and the two flares
    // after them; returns n, the number of texture slots (the flares are at n and n + 1).
    int loadPictures();
    void buildFrameList();
    void presentWobble(const uint8_t* source);

    // Table slots: the overlay table (water, flares, the ending's blend) and the 50% mix table.
    static constexpr int kRotated = 1, kEnding = 2, kOverlay = 5, kMix = 6;

    std::atomic<uint8_t> syncFlag{0}; // set by the music's event 1, cleared by presentWobble
    uint8_t* fogTable = nullptr;      // owned, 65536 bytes
    RenderTarget target;
    Scene3D model; // loaded and unloaded by load
    Track* cameraPosition = nullptr;
    Track* cameraTarget = nullptr;
    Track* cameraRoll = nullptr;
    float nearPlane = 1.0f, farPlane = 65536.0f, focal = 350.0f;
    float scaleX = 218.75f, scaleY = 136.71875f;
    Matrix34 camera{};
    Matrix34 objectMatrix{};
    Matrix34 viewMatrix{}; // camera x objectMatrix: what the list transforms with while adding
    // The stars' sprites: slot set by start, size 256 and 300, kind 0 (a 256x256 image).
    SpriteDesc flareSprite1{0, 256.0f, 0};
    SpriteDesc flareSprite2{0, 300.0f, 0};
    MeshObject water, star1, star2, cup, tower;
    std::vector<MeshObject> meshes; // every other mesh of the hall
    uint8_t wobbleActive = 0;
    int32_t wobbleLevel = 0; // tenths of a second since the wave began
    uint32_t wobbleStart = 0;
    Spark sparks[kSparkLimit] = {};
    Spark sparksAtLoad[kSparkLimit] = {}; // as load started them: every start begins from these
    int32_t sparkCount = 0;
    Rotozoom rotozoom;
    // Read from the model by load for start: the texture group of each textured material, and
    // the bitmaps slot of the first flare (the number of texture groups).
    struct MaterialTexture {
        int32_t material, group;
    };
    std::vector<MaterialTexture> materialTextures;
    int32_t flareBitmap = 0;

    int32_t& captured() { return scratch[0][0]; } // 1 once the ending has taken its picture
    int32_t& dotColour() { return scratch[0][1]; }
};
