#pragma once
// The Esfera scene. Until its effect lands it draws nothing and ends at its own end clock.
#include "effects/common/placeholder.h"

#include <atomic>
#include <cstdint>

class Esfera : public PlaceholderScene {
  public:
    Esfera() : PlaceholderScene(sceneNumber("Esfera")) {}
    uint8_t* sourceFrame = nullptr; // Tunnel3D's frame, handed over before the scene runs
};
