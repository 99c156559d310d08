#pragma once
// The Spiral scene. Until its effect lands it runs with the framework's base operations.
#include "core/scene.h"

#include <atomic>
#include <cstdint>

class Spiral : public Scene {
public:
    std::atomic<uint8_t> syncFlag{0}; // an echo was cued
    // A cue of the music: the trough takes one of its looks (look -1..3).
    void trigger(int32_t look);
};
