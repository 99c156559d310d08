/*
 * Shared linear congruential state; each draw returns bits 16..30, giving 0..32767.
 */
#include "core/random.h"

uint32_t RandomState = 1;

void seedRandom(uint32_t seed) {
    RandomState = seed;
}

int32_t showRandom() {
    RandomState = RandomState * 214013u + 2531011u;
    return int32_t((RandomState >> 16) & 0x7FFF);
}
