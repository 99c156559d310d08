#pragma once
// The scene framework. Every effect of the show is a Scene: five virtual operations over a
// common record, the SceneHost, that the framework manages.
//
//   setup(scene, marker, w, h, timeStep, paletteMode)  clear the record; in development mode,
//                                                      run precalc unless the marker file exists;
//                                                      make the scene's frame, zero-filled
//   step(scene, speed, setScenePalette)                one frame: start palette, clock reset and
//                                                      start, then drawFrame whenever the clock
//                                                      moved; always presents ScreenBuffer8 last
//   restart(scene)                                     run it again from its first step, as
//                                                      setup left it (a jump, a rehearsal)
//   destroy(scene)                                     free the owned slots, then release()
//
// `finished` and the scene fields the music's sync events write are relaxed atomics: the audio
// thread stores them, the run loops poll them.
#include "assets/bitmap.h"

#include <atomic>
#include <cstdint>

struct SceneHost {
    uint8_t* palette = nullptr; // owned, 768 bytes
    std::atomic<int32_t> finished{0};
    uint8_t blackIndex = 0;
    uint8_t* buffers[8] = {}; // owned; buffers[0] is the scene's own frame, made by setup
    char nameBuffer[80] = {};
    int32_t scratch[4][6] = {};
    BitMap* bitmaps[32] = {}; // owned
    int32_t paletteMode = 0;  // nonzero: black start palette, zero: white
    int32_t width = 0;
    int32_t height = 0;
    int32_t pixelCount = 0;
    int32_t timeStep = 0; // clock advance per step (times the speed); 0: real time only
    int32_t runState = 0; // 0 start palette, 1 first frame, 2 second frame, 3 running
};

class Scene : public SceneHost {
  public:
    virtual ~Scene() = default;
    virtual void load() {}
    virtual void precalc() {}
    virtual void release() {}
    virtual void start() {}
    virtual void drawFrame() {}
};

// Show time in frames since the running scene started, recomputed by the 10 ms timer.
extern float ShowClock;
extern float lastDrawnClock;
extern uint32_t clockOrigin;
extern float speedFactor;
extern std::atomic<int32_t> sceneIndex; // read by the sync dispatch on the audio thread

// The 8-bit work buffer scenes finally draw into: 320x200 bytes (640x480 in the closing part).
extern uint8_t* ScreenBuffer8;

void setup(Scene& scene, const char* markerFile, int32_t width, int32_t height, int32_t timeStep,
           int32_t paletteMode);
void step(Scene& scene, float speed, bool setScenePalette);
void restart(Scene& scene);
void destroy(Scene& scene);
