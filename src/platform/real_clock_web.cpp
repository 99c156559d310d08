#include "platform/real_clock.h"

#include <emscripten.h>

uint32_t realTickCount() {
    return uint32_t(uint64_t(emscripten_get_now()));
}

// Gives the page its turn while the show waits (Asyncify unwinds the show's stack).
void realSleep(uint32_t ms) {
    emscripten_sleep(ms);
}
