#pragma once
// The music's volume as the viewer sets it (0..100 %), applied to the mixed sound on its way
// to the output, never to the module: what is rendered, the events and the --wav capture stay
// the same at any level.
//
//   volumeGain(percent)   the amplitude factor of a level: (percent / 100)^3, so that equal
//                         steps sound about equal (100 % is 1, 50 % is 1/8 or -18 dB, 10 %
//                         is -60 dB, 0 silence); levels outside 0..100 count as the nearest end
//   scaleBlock(samples, frames, from, to)
//                         multiplies interleaved stereo frames by a gain that moves evenly from
//                         `from` to `to` across the block (reaching `to` at its last frame), so
//                         that a change makes no click; each product is rounded to nearest
#include <cstddef>
#include <cstdint>

float volumeGain(int percent);
void scaleBlock(int16_t* samples, size_t frames, float from, float to);
