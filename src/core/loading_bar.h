#pragma once
// The loading bar: one step longer for every scene loaded or precalculated.
//
//   progressStep()   draws the bar up to the next step into FrameBuffer32 and presents it;
//                    without a frame (precalc runs with no display) it only counts
#include <cstdint>

extern int32_t loadingBarCounter; // the next step; 1 at the start

void progressStep();
