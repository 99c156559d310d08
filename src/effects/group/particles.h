#pragma once
// The particle cloud of the Group scene and its glow, on 320x200 fields of bytes.
//
//   buildParticleTables(tables)       distance, sine, cosine and ripple tables
//   seedParticles(picture, p, cap)    one particle per pixel above 64, by columns
//   scanTargets(text, forward, p, cap) the pixels above 64 become the targets, by columns;
//                                     forward: columns 0..319, rows 0..199 in each; otherwise
//                                     columns 319..0, rows 199..0
//   swirlParticles(p, n, attractors)  one step of the attractor physics
//   flyParticles(p, n)                20 pixels a step towards the targets, snapping within 20
//   snapParticles(p, n)               every particle onto its target
//   plotParticles(p, n, glow)         adds 20 to each particle's pixel and its right, upper and
//                                     left neighbours; particles near or beyond the rim plot
//                                     nothing
//   addGlowField(glow, increments)    a plot of particles that did not move, again
//   decayGlow(glow)                   the blur and cooling, in place (the plain reference;
//                                     decayGlowFast gives the same bytes)
//   compositeGlow(glow, ripple, background, screen)
//   rippleBackground(tables, background, phase, ripple)
//                                     the ring wave over the background (the plain reference;
//                                     rippleBackgroundFast gives the same bytes)
//   moveAttractors(tables, attractors)
//
// Coordinates are pixels of the 320x200 screen, x to the right, y downwards.
#include <cstdint>
#include <vector>

constexpr int kGroupWidth = 320;
constexpr int kGroupHeight = 200;
constexpr int kGroupPixels = kGroupWidth * kGroupHeight;
constexpr int kMaxParticles = 18000;
constexpr uint8_t kBrightAbove = 64; // pixels above this become particles or targets

struct Particle {
    float x, y;             // position
    float targetX, targetY; // where the names want it
    float vx, vy;           // velocity
};

struct ParticleTables {
    std::vector<float> distance; // 64000: distance of (x, y) to (160, 100), truncated
    std::vector<uint8_t> ring;   // 64000: the same distance as a byte (0..188)
    std::vector<float> sine;     // 256: sin(2k x 3.1415 / 256)
    std::vector<float> cosine;   // 256: cos(2k x 3.1415 / 256)
    std::vector<int32_t> ripple; // 256: sin(16k x 3.1415 / 256) x 10, truncated towards zero
};

struct Attractors {
    float x[3], y[3], weight[3];
    uint8_t i0 = 0, i1 = 0, i2 = 0; // motion indices, wrapping at 256
};

void buildParticleTables(ParticleTables& tables);
// All three at (160, 100) with weights 25, 45 and -15.
void resetAttractors(Attractors& a);
void moveAttractors(const ParticleTables& tables, Attractors& a);

// `picture` is 64000 bytes. Returns the particle count, at most `cap`; particles get position
// and target (x, y) and velocity (1, 1).
int seedParticles(const uint8_t* picture, Particle* particles, int cap);
// `text` is 64000 bytes. Particle n gets the n-th pixel found as its target and velocity
// (1, 1); positions stay. Returns the number of pixels found, at most `cap`.
int scanTargets(const uint8_t* text, bool forward, Particle* particles, int cap);

void swirlParticles(Particle* particles, int count, const Attractors& a);
void flyParticles(Particle* particles, int count);
void snapParticles(Particle* particles, int count);

void plotParticles(const Particle* particles, int count, uint8_t* glow);
// Each pixel plus its increment, at most 255. Adding 20 k times with the cap gives the same
// as adding min(255, 20 k) once, so for particles that stay put the plot of an empty field is
// the increment of every later plot.
void addGlowField(uint8_t* glow, const uint8_t* increments);
void decayGlow(uint8_t* glow);
// The same bytes as decayGlow, faster: what the scene runs.
void decayGlowFast(uint8_t* glow);
void compositeGlow(const uint8_t* glow, const uint8_t* ripple, const uint8_t* background,
                   uint8_t* screen);
// Pixels 15..63984 only: the ring wave shifts them by up to 10 along the flat image.
void rippleBackground(const ParticleTables& tables, const uint8_t* background, int32_t phase,
                      uint8_t* ripple);
// The same bytes as rippleBackground, faster: what the scene runs.
void rippleBackgroundFast(const ParticleTables& tables, const uint8_t* background, int32_t phase,
                          uint8_t* ripple);
