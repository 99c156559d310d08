#pragma once
// The Sala scene. Until its effect lands it draws nothing and ends at its own end clock.
#include "effects/common/placeholder.h"

#include <atomic>
#include <cstdint>

class Sala : public PlaceholderScene {
  public:
    Sala() : PlaceholderScene(sceneNumber("Sala")) {}
    std::atomic<uint8_t> syncFlag{0};
};
