#pragma once
// Procedural 256x256 textures for the 3D scenes, each with its own palette: a shade ramp (or a
// few) from near black to the look's highlight, so that a scene's merged palette keeps dark
// steps for its shading and glow tables. Every texture tiles without a seam (the show samples
// textures modulo 256). Same look, same picture.
//
//   TextureLook{dark, mid, light, seed}   the ramp's three stops (0..63 colours) and a seed
//   stoneBlocks(look, courses)   ashlar: courses of blocks of varied length, dark mortar
//   brick(look)                  16 courses of bricks, every other one offset by half
//   tiles(look, second, pattern) 4x4 floor tiles of two ramps; pattern 0 checks, 1 diamonds
//   marble(look)                 veined stone
//   wood(look)                   planks with grain and knots
//   metal(look, rivets)          brushed plates with seams, rivets when asked
//   water(look)                  ripples and caustic highlights
//   stainedGlass(seed, rose)     leaded panes of six glass colours; rose: radial tracery
//   flare(look, rays)            a glow on black: bright core, soft halo, `rays` spikes
#include "forge/common/palette_build.h"
#include "forge/common/picture.h"

namespace forge {

struct TextureLook {
    Rgb dark, mid, light;
    uint32_t seed = 1;
};

Picture stoneBlocks(const TextureLook& look, int courses = 8);
Picture brick(const TextureLook& look);
Picture tiles(const TextureLook& look, const TextureLook& second, int pattern);
Picture marble(const TextureLook& look);
Picture wood(const TextureLook& look);
Picture metal(const TextureLook& look, bool rivets);
Picture water(const TextureLook& look);
Picture stainedGlass(uint32_t seed, bool rose);
Picture flare(const TextureLook& look, int rays);

} // namespace forge
