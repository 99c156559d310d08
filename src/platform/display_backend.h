#pragma once
// The ways a frame can leave the show: an SDL window or nothing (headless) natively, a page's
// canvas on the web. Internal to the platform layer; display.cpp holds what all share, and each
// build has one createDisplayBackend (display_sdl.cpp or display_web.cpp).
#include <cstdint>

struct DisplayConfig;

struct DisplayBackend {
    virtual ~DisplayBackend() = default;
    virtual bool open(int width, int height, const char* title) = 0;
    // Takes every waiting event; may set quitRequested and appActive.
    virtual void pumpEvents() = 0;
    // Converts and shows one frame of width x height pixels.
    virtual void show(const uint32_t* frame) = 0;
    // After a presentation: headless time moves on by one frame period here.
    virtual void afterPresent() {}
    // Wall-clock ms given so far to the page's own turns (the web only; 0 elsewhere).
    virtual double turnMs() const { return 0.0; }
    virtual void close() = 0;
};

DisplayBackend* createDisplayBackend(const DisplayConfig& config);
DisplayBackend* createHeadlessBackend(int fps);
