#pragma once
// The Foc scene (scene 4): a picture fades in from white, holds, then burns away with flames
// rising from the rim of every hole. Phases by the show clock t: t < 50 fade-in, 50..200 hold,
// t > 200 fire, one fire step at most every 36 ms of the tick source whatever the frame rate.
// Ended by the music's event 153 only.
#include "core/scene.h"
#include "effects/foc/fire.h"

class Foc : public Scene {
  public:
    void load() override;
    void start() override;
    void drawFrame() override;

    // The fire's fields, made by start: the two heats (exchanging roles after every step), the
    // flames and the view of kFireFieldSize bytes each, and the picture's first 64000 pixels.
    // The frame the framework makes in buffers[0] is not used: the screen is drawn directly.
    static constexpr int kHeatA = 5, kHeatB = 1, kFlames = 2, kView = 3, kPicture = 4;
    FireField field;

    // Kept in the scratch area, which setup clears: 0 nothing shown, 1 fading in, 2 shown.
    int32_t& phase() { return scratch[0][0]; }
    int32_t& fireEntered() { return scratch[0][1]; }
    uint32_t fireReference() const { return uint32_t(scratch[0][2]); }
    void setFireReference(uint32_t ms) { scratch[0][2] = int32_t(ms); }
};
