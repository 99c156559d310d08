#pragma once
// The Group scene (scene 7), the greetings. A cloud of glowing particles, first the bright
// pixels of a title picture, swirls around three moving attractors over a rippling background.
// On the music's cues the particles fly together to spell four greeted names, snap into place
// and swirl away again. They glow additively into a buffer that blurs and cools each update;
// the glow is added to the background. One update at most every 20 ms of the tick source,
// whatever the frame rate. Ended by the music's event 153 only.
//
// buffers[0] the glow (the scene's frame), [1] the names, [2] the rippled background, [3] the
// background's 64000 pixels, [4] the initialisation's plot, [5] the start glow; bitmaps[0] the
// title "pres1.gif", [1] the background "Fons.gif" (whose palette the scene shows).
//
// syncMode, written by the music: 0 initialise, 1 swirl, 2 next names (becomes 3 at once),
// 3 fly to the names, 4 snap onto them.
#include "core/scene.h"
#include "effects/group/particles.h"

#include <atomic>
#include <cstdint>

struct BitmapFont;

class Group : public Scene {
  public:
    void load() override;
    void release() override;
    void start() override;
    void drawFrame() override;

    // The particles from bitmaps[0], the background from bitmaps[1], the fields of buffers[1]
    // to [5] and the start glow; part of load, callable on pictures made in memory.
    void bindPictures();
    void seedTitleParticles();
    // One update (the 20 ms gate passed).
    void update();
    // The display palette, the start glow, the attractors back at the centre and the clock
    // restarted.
    void initialise();
    // The start glow: an empty glow lit by 32 passes of the particles where they are. Made by
    // bindPictures (at load, so the first update only copies it; a later start takes it again)
    // and again by an initialisation after the scene moved the particles; call it after moving
    // them yourself.
    void makeStartGlow();
    // Draws greeting set `set` (nothing from 3 on) into the text buffer and takes its pixels
    // as the particles' targets.
    void nextNames(int set);

    std::atomic<int16_t> syncMode{0};

    Particle* particles = nullptr; // kMaxParticles, owned
    int32_t particleCount = 0;
    ParticleTables tables;
    Attractors attractors;
    int32_t phase = 0;      // of the ripple, kept modulo 256
    uint8_t setIndex = 0;   // the greeting set the next event 2 draws
    uint8_t scanToggle = 0; // 1: the next scan runs forward
    uint32_t stepTime = 0;  // tick count of the last update
    bool stepTimeSet = false;
    bool startGlowCurrent = false; // the start glow was made from the particles as they are
    bool startGlowOfTitle = false; // it was made from the particles as seeded on the title
    BitmapFont* font = nullptr;
};

struct Greeting {
    const char* name;
    uint16_t x, y;
};
constexpr int kGreetingSets = 3;
extern const Greeting GreetingSets[kGreetingSets][4];
constexpr uint8_t kGreetingColour = 189;
