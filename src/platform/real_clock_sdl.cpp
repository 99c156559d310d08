/*
 * Backs the real clock with SDL's millisecond ticks and delay.
 */
#include "platform/real_clock.h"

#include <SDL.h>

uint32_t realTickCount() {
    return SDL_GetTicks();
}

void realSleep(uint32_t ms) {
    SDL_Delay(ms);
}
