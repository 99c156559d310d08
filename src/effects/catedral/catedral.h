#pragma once
// The Catedral scene. Until its effect lands it draws nothing and ends at its own end clock.
#include "effects/common/placeholder.h"

#include <atomic>
#include <cstdint>

class Catedral : public PlaceholderScene {
  public:
    Catedral() : PlaceholderScene(sceneNumber("Catedral")) {}
    std::atomic<int32_t> syncEvent{0}; // the last sync event heard
};
