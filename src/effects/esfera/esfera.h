#pragma once
// The Esfera scene. Until its effect lands it runs with the framework's base operations.
#include "core/scene.h"

#include <atomic>
#include <cstdint>

class Esfera : public Scene {
public:
    uint8_t* sourceFrame = nullptr; // Tunnel3D's frame, handed over before the scene runs
};
