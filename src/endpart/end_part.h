#pragma once
// The closing part: after the twelve scenes, at 640x480, seven ray-traced pictures in a random
// order are drawn pixel by pixel into a 300x340 window on the left (columns 10..309, rows
// 70..409) while the credits scroll in on the right; then random mirror-sphere arrangements
// follow one another until the user quits, and picture 4 is drawn once more at the end.
//
// The show entry drives it: new EndPart, its quit flag, presentation and terminal check, load,
// the 640x480 ScreenBuffer8, prepare, start, runEffects while neither `finished` nor the quit
// flag is set, release, delete.
//
// A key press on the terminal the show was started from ends a picture's run at its end (the
// last picture, 4, is still drawn in full) and ends the mirror spheres at once; Escape and the
// window's close request end everything at once. Headless without --quit-after, the mirror
// spheres end on their own after one arrangement once every credit line is drawn, so a capture
// has a natural end (`endsOnItsOwn`). Headless, the "time of day" that seeds the order is the
// virtual clock.
#include "endpart/credits.h"
#include "endpart/vis_world.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class EndPart {
  public:
    ~EndPart();
    void load();
    void prepare();
    void start();
    void runEffects();
    void release();
    void textStep(); // the credits' step, once per presentation of the render loop

    uint16_t reflectionDepth = 10;
    uint16_t windowOffset = 44810; // row 70 x 640 + column 10
    uint16_t columnStep = 1, rowStep = 1;
    int32_t renderWidth = 300, renderHeight = 340;
    uint8_t effectOrder[7] = {};
    uint8_t* endPalette = nullptr; // owned, "Col1.map"
    VisWorld world;
    VisVector cameraPosition, cameraUp, cameraTarget;
    std::atomic<int32_t> finished{0};
    CreditsText* credits = nullptr; // owned
    // What the world's intersections and differences refer to, kept until the next picture
    // clears the world.
    std::vector<std::unique_ptr<TVisualize>> operands;

    // What the show entry supplies: the closing part itself sees no platform code.
    const int32_t* quit = &noQuit;             // nonzero: the user quits (quitRequested)
    void (*present)(const uint8_t*) = nullptr; // shows the 640x480 ScreenBuffer8
    bool (*consoleKey)() = nullptr;            // a key press waits on the show's terminal
    bool endsOnItsOwn = false;                 // headless without a quit time

    bool quitting() const { return *quit != 0; }
    bool consoleKeyWaiting() const { return consoleKey && consoleKey(); }

  private:
    static constexpr int32_t noQuit = 0;
};

// The seed of the picture order: the time of day in seconds (the virtual clock headless).
uint32_t timeOfDaySeconds();
