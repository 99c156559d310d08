#pragma once
// The Lletres scene. Until its effect lands it runs with the framework's base operations.
#include "core/scene.h"

#include <atomic>
#include <cstdint>

class Lletres : public Scene {
public:
    std::atomic<int32_t> syncFlagA{0};
    std::atomic<int32_t> syncFlagB{0};
    uint8_t* sourceFrame = nullptr;   // Esfera's second buffer, handed over before the scene runs
    uint8_t* sourcePalette = nullptr; // Esfera's palette
};
