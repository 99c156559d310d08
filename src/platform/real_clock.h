#pragma once
// The real clock under ticks.cpp, one per build: SDL's ticks natively, the page's clock on the
// web. Internal to the platform layer.
#include <cstdint>

uint32_t realTickCount(); // milliseconds since an arbitrary start, wrapping
void realSleep(uint32_t ms);
