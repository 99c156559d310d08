#pragma once
// The Lletres scene. Until its effect lands it draws nothing and ends at its own end clock.
#include "effects/common/placeholder.h"

#include <atomic>
#include <cstdint>

class Lletres : public PlaceholderScene {
  public:
    Lletres() : PlaceholderScene(sceneNumber("Lletres")) {}
    std::atomic<int32_t> syncFlagA{0};
    std::atomic<int32_t> syncFlagB{0};
    uint8_t* sourceFrame = nullptr;   // Esfera's second buffer, handed over before the scene runs
    uint8_t* sourcePalette = nullptr; // Esfera's palette
};
