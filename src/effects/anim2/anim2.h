#pragma once
// The Anim2 scene. Until its effect lands it runs with the framework's base operations.
#include "core/scene.h"

class Anim2 : public Scene {
  public:
};
