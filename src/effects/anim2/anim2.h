#pragma once
// The Anim2 scene (scene 11): two ray-traced shots in windows over a background picture. First
// a glass goblet in a panelled room, seen from a slow orbit; at clock 600 the clock restarts,
// the goblet is taken away, the floor becomes rippled water that bends the rays into a sunken
// twin of the scene, and a wavy ball pierced by two rods is seen in a second window. Ended by
// the music's event 153.
//
//   windowToPixels(records, textures, buffer, dx, dy)   the traced window's records as 2 x 2
//        cells of buffer: the sample at (x, y) fills the cell whose top left is (x - dx, y - dy)
//   buildShadedPalette(source, palette)                 32 colours in eight shades
#include "core/scene.h"
#include "endpart/vis_world.h"
#include "scene3d/track.h"

#include <cstdint>

constexpr int kAnim2RecordCount = 69875;

// Texture handles are taken modulo 4; every slot is a 256 x 256 picture.
using Anim2Textures = const uint8_t* [4];

// A written record's pixel is texel + shade, modulo 256. Lit: 32 x round(7 x brightness), or
// 16 + 32 x round(7 x (brightness - 16)) for the tracer's mark of a ray bent through glass or
// water (brightness 16 or more): colours 16..31 are the textures' colours seen through water.
// In shadow: 16 with the mark, else 0. A reflected ray that left the scene, or an unwritten
// record: 0.
void windowToPixels(const HitRecord* records, const Anim2Textures& textures, uint8_t* buffer,
                    int dx, int dy);

// The scene palette from the first 32 colours of `source` (brightened in place: x := (4 x + 63)
// / 5): entry a + 32 o := x (o + 4) / 11, truncated.
void buildShadedPalette(uint8_t* source, uint8_t* palette);

class Anim2 : public Scene {
  public:
    void load() override;
    void release() override;
    void start() override;
    void drawFrame() override;

    int32_t viewWidth = 152, viewHeight = 132;
    int32_t columnStep = 2, rowStep = 2;
    Track cameraPosition, cameraTarget, firstUp, secondUp, firstLight, secondLight;
    HitRecord* records = nullptr; // owned, kAnim2RecordCount

    uint16_t floorPlane = 0, walls[4] = {}, light = 0;
    VisCamera camera;
    VisWorld world;
    uint16_t stage = 0;    // 0 background not shown yet, 1 first shot, 2 second shot
    bool asLoaded = false; // world and camera as load left them: no frame drawn since

    enum Standalone {
        StemShaft,
        StemCut,
        BowlOuter,
        BowlCut,
        BowlShell,
        BowlHollow,
        BallSphere,
        BallBite,
        StandaloneCount
    };
    TVisualize* standalone[StandaloneCount] = {}; // owned
    uint16_t stem = 0, bowl = 0, ball = 0, lowBall = 0, rodX = 0, rodZ = 0, lowRodX = 0,
             lowRodZ = 0;

    void textures(Anim2Textures& set) const;

  private:
    void setFirstShot();
    void buildWorld();
    void changeSet();
    void shot(int depth, const Track& up, const Track& lightPath, int dx, int dy);
};
