#include "platform/ticks.h"

#include "platform/real_clock.h"

namespace {
bool virtualTime = false;
uint32_t virtualNow = 0;
void (*virtualListener)(uint32_t) = nullptr;

// Holding: the count stands at heldAt; real time that passes while held is left out for good.
bool held = false;
uint32_t heldAt = 0;
uint32_t realSkipped = 0; // real ms spent held, taken off the real clock's count

// A rehearsal runs on a virtual time of its own; what it replaced comes back after it.
struct Saved {
    bool virtualTime;
    uint32_t virtualNow;
    void (*listener)(uint32_t);
} saved{};
bool rehearsing = false;

uint32_t realTicks() {
    return realTickCount() - realSkipped;
}
} // namespace

uint32_t tickCount() {
    if (held) return heldAt;
    return virtualTime ? virtualNow : realTicks();
}

void useVirtualTime(bool on) {
    virtualTime = on;
    virtualNow = 0;
}

bool virtualTimeActive() {
    return virtualTime;
}

void advanceVirtualTime(uint32_t ms) {
    if (held) return;
    virtualNow += ms;
    if (virtualListener) virtualListener(virtualNow);
}

void setVirtualTimeListener(void (*listener)(uint32_t)) {
    virtualListener = listener;
}

void holdTicks(bool on) {
    if (on == held) return;
    if (on) {
        heldAt = tickCount();
    } else if (!virtualTime) {
        realSkipped += realTicks() - heldAt;
    }
    held = on;
}

bool ticksHeld() {
    return held;
}

void beginRehearsalTime(uint32_t start) {
    if (rehearsing) return;
    rehearsing = true;
    saved = {virtualTime, virtualNow, virtualListener};
    virtualTime = true;
    virtualNow = start;
    virtualListener = nullptr;
}

void endRehearsalTime() {
    if (!rehearsing) return;
    rehearsing = false;
    virtualTime = saved.virtualTime;
    virtualNow = saved.virtualNow;
    virtualListener = saved.listener;
}

void sleepMilliseconds(uint32_t ms) {
    if (!virtualTime) realSleep(ms);
}
