#pragma once
// The Tunnel3D scene. Until its effect lands it draws nothing and ends at its own end clock.
#include "effects/common/placeholder.h"

class Tunnel3D : public PlaceholderScene {
  public:
    Tunnel3D() : PlaceholderScene(sceneNumber("Tunnel3D")) {}
};
