#pragma once
// Palette building: designed ramps instead of random colours. A 256-entry palette of 6-bit
// components (the Picture's palette array) is filled band by band with colour ramps through
// any number of stops, optionally bent by a gamma so that dark steps are not wasted.
//
//   Rgb{r, g, b}                         a colour in the 0..63 scale (floats)
//   setRamp(palette, first, count, {stops...}, gamma)
//                                         entries first .. first+count-1 run through the stops
//                                         at equal spacing; position t = (i / (count-1))^gamma;
//                                         components rounded and clamped to 0..63
//   setColour(palette, index, rgb)        one entry
//   hsv(h, s, v)                          h in turns (0..1), s and v 0..1, as an Rgb (0..63)
#include <array>
#include <cstdint>
#include <initializer_list>

namespace forge {

using Palette768 = std::array<uint8_t, 768>;

struct Rgb {
    float r = 0, g = 0, b = 0;
};

void setRamp(Palette768& palette, int first, int count, std::initializer_list<Rgb> stops,
             float gamma = 1.0f);
void setColour(Palette768& palette, int index, Rgb colour);
Rgb hsv(float h, float s, float v);

} // namespace forge
