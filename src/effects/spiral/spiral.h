#pragma once
// The Spiral scene. Until its effect lands it draws nothing and ends at its own end clock.
#include "effects/common/placeholder.h"

#include <atomic>
#include <cstdint>

class Spiral : public PlaceholderScene {
  public:
    Spiral() : PlaceholderScene(sceneNumber("Spiral")) {}
    std::atomic<uint8_t> syncFlag{0}; // an echo was cued
    // A cue of the music: the trough takes one of its looks (look -1..3).
    void trigger(int32_t look);
};
