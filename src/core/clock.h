#pragma once
// The show clock.
//
// The 10 ms timer recomputes ShowClock = (now - clockOrigin) x 0.06968641 x speedFactor
// (single precision; one frame lasts 14.35 ms at speed 1). In the closing part it also sets
// the fade tick (whole frame count a multiple of 8) and the line tick (a multiple of 45).
#include <atomic>
#include <cstdint>

constexpr float kFramesPerMillisecond = 0.06968641f;

extern std::atomic<int32_t> fadeTick;
extern std::atomic<int32_t> lineTick;

void startTimer(); // does nothing when already started
void stopTimer();
void clockTick(); // the timer callback
