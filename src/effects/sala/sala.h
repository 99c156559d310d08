#pragma once
// The Sala scene. Until its effect lands it runs with the framework's base operations.
#include "core/scene.h"

#include <atomic>
#include <cstdint>

class Sala : public Scene {
public:
    std::atomic<uint8_t> syncFlag{0};
};
