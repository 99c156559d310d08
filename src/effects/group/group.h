#pragma once
// The Group scene. Until its effect lands it runs with the framework's base operations.
#include "core/scene.h"

#include <atomic>
#include <cstdint>

class Group : public Scene {
  public:
    std::atomic<int16_t> syncMode{0};
};
