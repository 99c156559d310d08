#pragma once
// The Catedral scene. Until its effect lands it runs with the framework's base operations.
#include "core/scene.h"

#include <atomic>
#include <cstdint>

class Catedral : public Scene {
public:
    std::atomic<int32_t> syncEvent{0}; // the last sync event heard
};
