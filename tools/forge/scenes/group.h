#pragma once
// The Group scene's pictures, both in one palette (Fons's, the one the scene shows).
//
//   "pres1.gif"   320x200 title: an emblem (a ring round a four-pointed star) over "VELMORA" and
//                 "GREETINGS" between two rules, with a dust of sparks. Only its pixels above
//                 64 count: each becomes one particle, so the bright shapes hold somewhat fewer
//                 than the scene's 18000 particles (none is cut) and the rest stays at 64 and
//                 below.
//   "Fons.gif"    320x200 background: a night sky with a nebula over a glowing grid floor, in
//                 indices 1..63 only.
//
// The palette is one ramp climbed by brightness: the scene adds the particles' glow to the
// background's index, and averages two background indices, so neighbouring indices must be
// neighbouring colours. 0..63 night blue to violet (the background), 64..255 the glow: violet,
// magenta, red, orange, gold (189, the names), yellow, white.
//
//   groupPalette()
//   groupTitle(), groupBackground()
//   forgeGroup(dir, error)
#include "forge/common/palette_build.h"
#include "forge/common/picture.h"

#include <string>

namespace forge {

Palette768 groupPalette();
Picture groupTitle();
Picture groupBackground();
bool forgeGroup(const std::string& dir, std::string& error);

} // namespace forge
