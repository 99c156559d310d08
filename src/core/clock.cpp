/*
 * Every 10 ms the display timer calls clockTick, which turns the milliseconds since clockOrigin
 * into ShowClock, counted in frames and scaled by speedFactor. In scene 13 it also raises fadeTick
 * and lineTick on whole frames that are multiples of 8 and 45.
 */
#include "core/clock.h"

#include "core/scene.h"
#include "platform/display.h"
#include "platform/ticks.h"

std::atomic<int32_t> fadeTick{0};
std::atomic<int32_t> lineTick{0};

namespace {
bool timerStarted = false;
constexpr auto relaxed = std::memory_order_relaxed;
} // namespace

void startTimer() {
    if (timerStarted) return;
    timerStarted = true;
    startDisplayTimer(10, clockTick);
}

void stopTimer() {
    stopDisplayTimer();
    timerStarted = false;
}

void clockTick() {
    uint32_t elapsed = tickCount() - clockOrigin; // unsigned: survives the counter's wrap
    ShowClock = float(elapsed) * kFramesPerMillisecond * speedFactor;
    if (sceneIndex == 13) {
        // At speed 1 a frame lasts about 1.4 ticks, so the same f can be seen twice; storing 1
        // again changes nothing.
        int32_t f = int32_t(ShowClock);
        if (f % 8 == 0) fadeTick.store(1, relaxed);
        if (f % 45 == 0) lineTick.store(1, relaxed);
    }
}
