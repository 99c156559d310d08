#pragma once
// The show's one tick source: a uint32 millisecond count that wraps like the old tick counter.
// It runs on real time (SDL's ticks) or on virtual time, which only moves when the headless
// display presents a frame, so a headless run is the same on every machine.
#include <cstdint>

uint32_t tickCount();

void useVirtualTime(bool on);
bool virtualTimeActive();
// Advances virtual time by `ms` milliseconds and runs the virtual-time listener with the new time.
void advanceVirtualTime(uint32_t ms);
// One listener may follow virtual time (the headless music renders up to it).
void setVirtualTimeListener(void (*listener)(uint32_t now));

// Pause: while held the count stands still (virtual time too does not move, and its listener
// is not called); on release it goes on from where it stood.
void holdTicks(bool on);
bool ticksHeld();

// A rehearsal of a scene (run without presenting it, to hand its last picture on) counts on
// a virtual time of its own from `start`, with no listener; the end brings back the time and
// listener it replaced.
void beginRehearsalTime(uint32_t start);
void endRehearsalTime();

void sleepMilliseconds(uint32_t ms);
