#include "platform/ticks.h"

#include <SDL.h>

namespace {
bool virtualTime = false;
uint32_t virtualNow = 0;
void (*virtualListener)(uint32_t) = nullptr;
} // namespace

uint32_t tickCount() {
    return virtualTime ? virtualNow : SDL_GetTicks();
}

void useVirtualTime(bool on) {
    virtualTime = on;
    virtualNow = 0;
}

bool virtualTimeActive() {
    return virtualTime;
}

void advanceVirtualTime(uint32_t ms) {
    virtualNow += ms;
    if (virtualListener) virtualListener(virtualNow);
}

void setVirtualTimeListener(void (*listener)(uint32_t)) {
    virtualListener = listener;
}

void sleepMilliseconds(uint32_t ms) {
    if (!virtualTime) SDL_Delay(ms);
}
