#pragma once
// The show's one random generator: state x 214013 + 2531011 (mod 2^32), draws of 0..32767.
// Seeded with 230 when the scene objects are built; the closing part reseeds it.
#include <cstdint>

extern uint32_t RandomState;

void seedRandom(uint32_t seed);
int32_t showRandom();
