#include "core/scene.h"

#include "assets/data_source.h"
#include "assets/files.h"
#include "assets/palette.h"
#include "core/loading_bar.h"
#include "core/present.h"
#include "platform/display.h"
#include "platform/ticks.h"

#include <cstdio>
#include <cstring>

float ShowClock = 0.0f;
float lastDrawnClock = 0.0f;
uint32_t clockOrigin = 0;
float speedFactor = 1.0f;
std::atomic<int32_t> sceneIndex{0};
uint8_t* ScreenBuffer8 = nullptr;

void setup(Scene& scene, const char* markerFile, int32_t width, int32_t height, int32_t timeStep,
           int32_t paletteMode) {
    scene.paletteMode = paletteMode;
    scene.width = width;
    scene.height = height;
    scene.pixelCount = width * height;
    scene.timeStep = timeStep;
    scene.runState = 0;
    scene.finished.store(0, std::memory_order_relaxed);
    for (uint8_t*& b : scene.buffers)
        b = nullptr;
    scene.palette = nullptr;
    for (BitMap*& b : scene.bitmaps)
        b = nullptr;

    // Development mode: the marker file in the working directory says the tables are done.
    if (!dataSource.isArchive() && !fileExists(markerFile)) {
        std::printf("\n\r%s PreCalculating ", kConsoleBlock);
        std::fflush(stdout);
        noteOpenConsoleLine(true); // a failing precalc's error starts a line of its own
        scene.precalc();
        progressStep();
    }

    for (auto& record : scene.scratch)
        for (int32_t& value : record)
            value = 0;

    // The scene's frame is made here, zero-filled, not in its first step: a page written for the
    // first time costs a kernel fault, and 16 of them would take a good part of that step.
    scene.buffers[0] = static_cast<uint8_t*>(allocBlock(1, size_t(scene.pixelCount)));
    std::memset(scene.buffers[0], 0, size_t(scene.pixelCount));
}

namespace {
void advanceClock(const Scene& scene) {
    if (scene.timeStep != 0) ShowClock = ShowClock + float(scene.timeStep) * speedFactor;
}
} // namespace

void step(Scene& scene, float speed, bool setScenePalette) {
    switch (scene.runState) {
    case 0:
        buildRowOffsets(scene.width, scene.height);
        setPalette(scene.paletteMode ? BlackPalette : WhitePalette);
        scene.runState = 1;
        break;
    case 1:
        clockOrigin = tickCount();
        ShowClock = 0.0f;
        lastDrawnClock = 0.0f;
        speedFactor = speed;
        // A scene that loaded no palette has nothing to search: index 0 stands for black.
        scene.blackIndex =
            scene.palette ? uint8_t(nearestColour(0, 0, 0, scene.palette, 256, 256)) : 0;
        advanceClock(scene);
        scene.start();
        scene.drawFrame();
        scene.runState = 2;
        break;
    case 2:
        if (setScenePalette && scene.palette) setPalette(scene.palette);
        advanceClock(scene);
        scene.drawFrame();
        scene.runState = 3;
        break;
    default:
        advanceClock(scene);
        if (ShowClock != lastDrawnClock) {
            scene.drawFrame();
            lastDrawnClock = ShowClock;
        }
        break;
    }
    presentScreen(ScreenBuffer8);
}

// What load made stays; the run's own state (run state, finished flag, scratch) is as setup
// left it, so the scene's first steps and start() run again.
void restart(Scene& scene) {
    scene.runState = 0;
    scene.finished.store(0, std::memory_order_relaxed);
    for (auto& record : scene.scratch)
        for (int32_t& value : record)
            value = 0;
}

void destroy(Scene& scene) {
    for (uint8_t*& b : scene.buffers) {
        freeBlock(b);
        b = nullptr;
    }
    freeBlock(scene.palette);
    scene.palette = nullptr;
    for (BitMap*& b : scene.bitmaps) {
        freeBitMap(b);
        b = nullptr;
    }
    scene.release();
}
