#pragma once
// The Anim1 scene (scene 6): a ray-traced flight through a textured hall of four walls, a floor
// and four pillars. One after another a mirror bead (clock 2750), a small ball boring through it
// (4000), two rods and a bored ball (5300) and a centre post (5700) appear and move along their
// recorded paths. Shots are traced at a quarter of the resolution and filled in by interpolating
// texture coordinates, with a miniature in the lower right corner. Music event 1 flashes the
// palette towards its negative and back; event 144 switches to a mosaic of eight full-resolution
// views from fixed cameras, one per frame; event 152 ends the scene.
//
//   expandSamples(...)     quarter-resolution records -> pixels, with the miniature
//   samplesToPixels(...)   full-resolution records -> one mosaic view
//   stepPaletteTowards(p, target)   every component one unit towards the target's
//   buildBandedPalettes(...)        the scene palette and its negative
#include "core/scene.h"
#include "endpart/vis_world.h"
#include "scene3d/track.h"

#include <atomic>
#include <cstdint>

// Records of the ray tracer, addressed as a 320-wide frame (RowOffsets) with room below it for
// the neighbours a sample reads.
constexpr int kAnimRecordCount = 69875;

// The textures a record's handle names: handles are taken modulo 8, every slot a 256 x 256
// picture, so a stale handle still reads inside a texture.
using TextureSet = const uint8_t* [8];

// The colour of a record's texel: texel + 8 x round(7 x brightness) when lit (modulo 256, so
// the tracer's reflection marks +16 and 666 shift colours by 128 and 176), the texel alone in
// shadow, 0 when a reflected ray left the scene.
void expandSamples(const HitRecord* records, const TextureSet& textures, int viewWidth,
                   int viewHeight, int columnStep, int rowStep, uint8_t* frame);
void samplesToPixels(HitRecord* records, const TextureSet& textures, int viewWidth, int viewHeight,
                     int columnStep, int rowStep, uint8_t* origin);
void stepPaletteTowards(uint8_t* palette, const uint8_t* target);
// The scene palette and its negative from the four bands of eight colours 64 b + n of `source`
// (brightened in place: x := (4 x + 63) / 5): entry c + 8 k := x (k + 4) / 11, truncated, the
// negative 63 minus that; entry 0 black in both.
void buildBandedPalettes(uint8_t* source, uint8_t* palette, uint8_t* inverse);

class Anim1 : public Scene {
  public:
    void load() override;
    void release() override;
    void start() override;
    void drawFrame() override;

    // 1 on event 1 (then 2..8 through the flash), 66 on event 144 (the mosaic).
    std::atomic<int32_t> syncMode{0};
    int32_t viewWidth = 320, viewHeight = 170;
    int32_t columnStep = 4, rowStep = 4;

    Track cameraPosition, cameraTarget, cameraUp, lightPath, beadPath, holePath, firstRodPath,
        secondRodPath, boredBallPath;

    // World numbers (1-based) of the objects and of the light.
    uint16_t light = 0, floorPlane = 0, walls[4] = {}, bead = 0, boredBall = 0, smallBall = 0,
             pillars[4] = {}, centrePost = 0, firstRod = 0, secondRod = 0;

    VisCamera camera;
    VisWorld world;
    uint16_t stage = 0;    // 0..5 by the clock, 6..14 through the mosaic
    bool asLoaded = false; // world and camera as load left them: no frame drawn since

    // Operands of the differences and intersections, moved by the paths. Owned.
    enum Standalone {
        BeadSphere,
        BeadHole,
        BoredSphere,
        BoredHoleZ,
        BoredCore,
        BoredHoleX,
        PillarShaft0,
        PillarCore0 = PillarShaft0 + 4,
        Dome = PillarCore0 + 4,
        Base,
        FirstRodSphere,
        FirstRodCylinder,
        SecondRodSphere,
        SecondRodCylinder,
        StandaloneCount
    };
    TVisualize* standalone[StandaloneCount] = {};

    uint8_t* inversePalette = nullptr; // owned, 768 bytes
    uint8_t* workPalette = nullptr;    // owned, 768 bytes
    HitRecord* records = nullptr;      // owned, kAnimRecordCount

    void flash();
    void textures(TextureSet& set) const;

  private:
    void setFirstShot();
    void buildWorld();
    void moveCamera(int32_t frame);
    void moveLight(int32_t frame);
    void shot(int depth);
    void changeStage(int32_t frame);
    bool clockShot(float t, int32_t frame);
    void mosaicView();
};
