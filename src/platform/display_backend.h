#pragma once
// The two ways a frame can leave the show: an SDL window or nothing (headless).
// Internal to the platform layer; display.cpp holds what both share.
#include <cstdint>

struct DisplayBackend {
    virtual ~DisplayBackend() = default;
    virtual bool open(int width, int height, const char* title) = 0;
    // Takes every waiting event; may set quitRequested and appActive.
    virtual void pumpEvents() = 0;
    // Converts and shows one frame of width x height pixels.
    virtual void show(const uint32_t* frame) = 0;
    // After a presentation: headless time moves on by one frame period here.
    virtual void afterPresent() {}
    virtual void close() = 0;
};

DisplayBackend* createSdlBackend();
DisplayBackend* createHeadlessBackend(int fps);
