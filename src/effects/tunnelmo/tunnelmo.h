#pragma once
// The TunnelMo scene. Until its effect lands it draws nothing and ends at its own end clock.
#include "effects/common/placeholder.h"

class TunnelMo : public PlaceholderScene {
  public:
    TunnelMo() : PlaceholderScene(sceneNumber("TunnelMo")) {}
};
