#include "effects/group/group.h"

#include "assets/data_source.h"
#include "assets/files.h"
#include "assets/font.h"
#include "assets/gif.h"
#include "assets/palette.h"
#include "platform/ticks.h"

#include <algorithm>
#include <cstring>

const Greeting GreetingSets[kGreetingSets][4] = {
    {{"SKELDRUN", 20, 20}, {"JOLBERK", 110, 110}, {"MERIVASKA", 100, 70}, {"TUNDEL", 20, 150}},
    {{"PIRKE", 60, 20}, {"HALVORN", 120, 110}, {"KVF", 30, 70}, {"OBRELT", 50, 150}},
    {{"ZRAVK", 80, 20}, {"QUENDRIL", 100, 110}, {"TRELL9", 10, 70}, {"OSKELVAR", 20, 150}},
};

namespace {

// bitmaps[] and buffers[] slots.
constexpr int kTitle = 0, kBackgroundPicture = 1;
constexpr int kGlow = 0, kText = 1, kRipple = 2, kBackground = 3, kIncrements = 4, kStartGlow = 5;
constexpr uint32_t kUpdateMs = 20;
constexpr int kInitialPasses = 32;

uint8_t* newField() {
    auto* field = static_cast<uint8_t*>(allocBlock(1, kGroupPixels));
    std::memset(field, 0, kGroupPixels);
    return field;
}

// The picture's first 64000 pixels as a 320x200 field; a smaller picture reads as 0 beyond
// its end rather than past its allocation.
void copyField(const BitMap* picture, uint8_t* field) {
    std::memset(field, 0, kGroupPixels);
    if (picture && picture->pixels)
        std::memcpy(field, picture->pixels, std::min<size_t>(picture->size, kGroupPixels));
}

} // namespace

void Group::load() {
    attractors = Attractors{};
    phase = 0;
    setIndex = 0;
    scanToggle = 0;
    syncMode.store(0, std::memory_order_relaxed);
    particles = static_cast<Particle*>(allocBlock(sizeof(Particle), kMaxParticles));
    // Slots no title pixel fills start at rest in the corner (the old allocation was left
    // undefined); an event 2 may give them a target.
    std::memset(particles, 0, sizeof(Particle) * kMaxParticles);
    buildParticleTables(tables);
    resetAttractors(attractors);
    bitmaps[kTitle] = loadGif(dataSource.pathFor("pres1.gif"), dataSource.offsetOf("pres1.gif"));
    bitmaps[kBackgroundPicture] =
        loadGif(dataSource.pathFor("Fons.gif"), dataSource.offsetOf("Fons.gif"));
    palette = static_cast<uint8_t*>(allocBlock(1, kPaletteBytes));
    std::memcpy(palette, bitmaps[kBackgroundPicture]->palette, kPaletteBytes);
    bindPictures();
    font = loadFont(dataSource.pathFor("font1.gif"), dataSource.offsetOf("font1.gif"));
}

// The particles at rest on the title's pixels.
void Group::seedTitleParticles() {
    uint8_t* title = newField();
    copyField(bitmaps[kTitle], title);
    particleCount = seedParticles(title, particles, kMaxParticles);
    freeBlock(title);
}

void Group::bindPictures() {
    seedTitleParticles();
    // Every field but the glow is made (and its pages touched) here, so that no frame waits
    // for fresh memory.
    for (int k : {kText, kRipple, kBackground, kIncrements, kStartGlow})
        if (!buffers[k]) buffers[k] = newField();
    copyField(bitmaps[kBackgroundPicture], buffers[kBackground]);
    makeStartGlow();
    startGlowOfTitle = true;
}

void Group::makeStartGlow() {
    uint8_t* increments = buffers[kIncrements];
    uint8_t* glow = buffers[kStartGlow];
    // 32 glow passes of particles that do not move: the plot is the same each time.
    std::memset(increments, 0, kGroupPixels);
    std::memset(glow, 0, kGroupPixels);
    plotParticles(particles, particleCount, increments);
    for (int k = 0; k < kInitialPasses; ++k) {
        addGlowField(glow, increments);
        decayGlowFast(glow);
    }
    startGlowCurrent = true;
    startGlowOfTitle = false; // the caller knows whether they are the title's
}

void Group::release() {
    freeBlock(particles);
    particles = nullptr;
    tables = ParticleTables{};
    freeFont(font);
    font = nullptr;
}

void Group::start() {
    // A later start (the scene entered again) begins as the first did: the particles back on
    // the title, the first greeting set next. At the first these are as load left them. The
    // title's particles always make the same glow: the one made at load is taken again.
    if (!startGlowCurrent || !startGlowOfTitle) {
        std::memset(particles, 0, sizeof(Particle) * kMaxParticles);
        seedTitleParticles();
        if (!startGlowOfTitle) makeStartGlow();
        startGlowCurrent = true;
        startGlowOfTitle = true;
    }
    phase = 0;
    setIndex = 0;
    scanToggle = 0;
    attractors = Attractors{};
    resetAttractors(attractors);
    syncMode.store(0, std::memory_order_relaxed);
    stepTimeSet = false;
    std::memset(buffers[kRipple], 0, kGroupPixels);
    // The glow is the frame the show has just allocated: cleared here, so the first update
    // does not wait for its pages (the initialisation overwrites it whole).
    std::memset(buffers[kGlow], 0, kGroupPixels);
}

void Group::drawFrame() {
    const uint32_t now = tickCount();
    if (!stepTimeSet) {
        stepTime = now;
        stepTimeSet = true;
    }
    // Unsigned: a wrapped counter still gives the elapsed time. Between updates the screen
    // keeps its image.
    if (now - stepTime < kUpdateMs) return;
    stepTime = now;
    update();
}

void Group::nextNames(int set) {
    uint8_t* text = buffers[kText];
    std::memset(text, 0, kGroupPixels);
    if (set < kGreetingSets && font)
        for (const Greeting& g : GreetingSets[set])
            drawText(font, text, g.x, g.y, kGreetingColour, g.name, true);
    particleCount = scanTargets(text, scanToggle == 1, particles, kMaxParticles);
    scanToggle ^= 1;
    startGlowCurrent = false; // the count may have changed
}

void Group::initialise() {
    uint8_t* glow = buffers[kGlow];
    setPalette(palette);
    std::memset(buffers[kText], 0, kGroupPixels);
    // Of the 32 passes only the last composite is ever seen. In the show the particles are
    // still as seeded at load, where the glow was made.
    if (!startGlowCurrent) makeStartGlow();
    std::memcpy(glow, buffers[kStartGlow], kGroupPixels);
    compositeGlow(glow, buffers[kRipple], buffers[kBackground], ScreenBuffer8);
    resetAttractors(attractors);
    clockOrigin = tickCount();
    ShowClock = 0.0f;
}

void Group::update() {
    uint8_t* glow = buffers[kGlow];
    const uint8_t* background = buffers[kBackground];
    const auto glowPass = [&] {
        plotParticles(particles, particleCount, glow);
        decayGlowFast(glow);
        compositeGlow(glow, buffers[kRipple], background, ScreenBuffer8);
    };
    // The music may store a new mode at any time; it is read once, and the scene's own
    // changes (0 to 1, 2 to 3) give way to a store that came in between.
    int16_t mode = syncMode.load(std::memory_order_relaxed);
    if (mode == 0) {
        initialise();
        syncMode.compare_exchange_strong(mode, 1, std::memory_order_relaxed);
        mode = 1;
    }

    rippleBackgroundFast(tables, background, phase, buffers[kRipple]);
    phase = (phase + 3) & 255; // only its value modulo 256 is ever used
    startGlowCurrent = false;  // every mode below moves the particles

    switch (mode) {
    case 1:
        swirlParticles(particles, particleCount, attractors);
        plotParticles(particles, particleCount, glow);
        moveAttractors(tables, attractors);
        decayGlowFast(glow);
        compositeGlow(glow, buffers[kRipple], background, ScreenBuffer8);
        break;
    case 2:
        nextNames(setIndex);
        if (setIndex < kGreetingSets) ++setIndex; // beyond the last set nothing is drawn
        syncMode.compare_exchange_strong(mode, 3, std::memory_order_relaxed);
        [[fallthrough]];
    case 3:
        flyParticles(particles, particleCount);
        glowPass();
        break;
    case 4:
        snapParticles(particles, particleCount);
        glowPass();
        break;
    default:
        break;
    }
}
