#pragma once
// The GrupName scene (scene 0), the show's opening. Over a slowly turning background picture a
// new picture spins and zooms in every 100 clock units, drawn under the previous one; a column
// of flickering random numbers runs down the left edge, a framed thumbnail of the frame jumps
// from corner to corner, and every change of picture flashes the screen white. The frame is
// softened by a blend with its right neighbour and at the end dissolves to black through a
// threshold picture. Ends itself at clock 1527 (or on the music's event 153).
//
// Stages by the clock t: 0 below 100, then one per 100 units up to stage 8 (800..900), stage 9
// 900..1100, stage 10 1100..1400, stage 11 1400..1527 (the dissolve).
#include "core/scene.h"
#include "effects/common/rotozoom.h"

struct BitmapFont;

// value = start + rate x (t - t0), single precision.
struct Tween {
    float start = 0.0f;
    float rate = 0.0f;
    float at(float t, float t0) const { return start + rate * (t - t0); }
};

struct LayerTween {
    float t0 = 0.0f;
    Tween angle, scale, centreU, centreV;
};

class GrupName : public Scene {
  public:
    void load() override;
    void precalc() override;
    void release() override;
    void start() override;
    void drawFrame() override;

    // Layer sources and tweens from bitmaps[0..7]; part of load, callable on pictures made in
    // memory.
    void bindLayers();
    // Four random digits per row for `rows` rows, then the stage flash.
    void drawNumbers(int rows);

    static constexpr int kLayerCount = 9; // L0..L7 of the 256 variant, L8 of the 512 variant
    Rotozoom layers[kLayerCount];
    LayerTween tweens[kLayerCount];
    Rotozoom background;
    float phi = 0.0f; // background's own angle in degrees, +1 per frame

    int32_t stage = 0;
    int32_t lastStage = 0;
    int32_t flashCounter = -1;
    int32_t lateFlag = 0; // set once stage 10 begins: no more flashes
    char numberText[5] = {};

    uint8_t green = 0, cyan = 0, white = 0;
    BitmapFont* font = nullptr;
};

// The stage of the clock t: 0..11, or -1 from 1527 on.
int grupNameStage(float t);
