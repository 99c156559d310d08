#pragma once
// The Anim1 scene. Until its effect lands it runs with the framework's base operations.
#include "core/scene.h"

#include <atomic>
#include <cstdint>

class Anim1 : public Scene {
  public:
    std::atomic<int32_t> syncMode{0};
};
