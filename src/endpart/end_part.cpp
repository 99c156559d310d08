/*
 * Holds the closing part's life cycle: load seeds the random draws and reads the palette and
 * render settings, prepare loads the credits text and font, start reseeds, resets the clock and
 * credits and shuffles the picture order, and runEffects renders the pictures and then the mirror
 * spheres.
 */
#include "endpart/end_part.h"

#include "assets/data_source.h"
#include "assets/files.h"
#include "assets/fixed_assets.h"
#include "assets/palette.h"
#include "core/clock.h"
#include "core/random.h"
#include "core/scene.h"
#include "endpart/pictures.h"
#include "platform/ticks.h"

#include <ctime>

uint32_t timeOfDaySeconds() {
    // With a virtual tick count of 4500 ms the seed is 4.
    if (virtualTimeActive()) return tickCount() / 1000; // headless runs stay reproducible
    return uint32_t(std::time(nullptr));
}

EndPart::~EndPart() {
    release();
}

void EndPart::load() {
    resetSettings();
    seedRandom(timeOfDaySeconds());
    endPalette = readPaletteAsset("Col1.map");
    visSettings.ambient = 0.3f;
    renderWidth = 300;
    renderHeight = 340;
    reflectionDepth = 10;
    columnStep = 1;
    rowStep = 1;
    visSettings.multiplyReflections = true;
}

void EndPart::prepare() {
    buildRowOffsets(640, 480);
    setPalette(endPalette);
    renderWidth = 300;
    renderHeight = 340;
    windowOffset = 44810;
    credits = new CreditsText();
    readCredits("Text.txt", *credits);
    credits->nextSlot = 3;
    credits->nextLine = 0;
    fadeTick.store(0, std::memory_order_relaxed);
    lineTick.store(0, std::memory_order_relaxed);
    credits->font = loadFont(dataSource.pathFor("font4.gif"), dataSource.offsetOf("font4.gif"));
}

void EndPart::start() {
    seedRandom(timeOfDaySeconds());
    finished.store(0, std::memory_order_relaxed);
    ShowClock = 0.0f;
    clockOrigin = tickCount();
    speedFactor = 1.0f;
    bool taken[7] = {};
    // Redraws 0..6 until an unused value comes up, so effectOrder ends as an ordering of all seven
    // pictures.
    for (uint8_t& slot : effectOrder) {
        int r;
        do {
            r = showRandom() % 7;
        } while (taken[r]);
        taken[r] = true;
        slot = uint8_t(r);
    }
    setPalette(endPalette);
    if (credits) {
        credits->nextLine = 0;
        credits->nextSlot = 3;
    }
    fadeTick.store(0, std::memory_order_relaxed);
    lineTick.store(0, std::memory_order_relaxed);
}

// The first picture that returns nonzero, a key waiting, stops the series; runFinalPicture as
// shown always returns 1, so the while loop runs it once and finished becomes 1.
void EndPart::runEffects() {
    int32_t result = 0;
    for (uint8_t picture : effectOrder) {
        result = runPicture(*this, picture);
        if (result) break;
    }
    while (!result)
        result = runFinalPicture(*this);
    finished.store(result, std::memory_order_relaxed);
    runPicture(*this, 4); // once more; after a quit it only sets up its scene
}

void EndPart::textStep() {
    if (credits) creditsStep(*credits, ScreenBuffer8);
}

void EndPart::release() {
    // The pointers are nulled because the destructor calls release again after the show entry's
    // own release.
    freeBlock(endPalette);
    endPalette = nullptr;
    if (credits) {
        freeFont(credits->font);
        delete credits;
        credits = nullptr;
    }
}
