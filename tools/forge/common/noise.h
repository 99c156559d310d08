#pragma once
// Value and gradient noise on the plane, for textures and clouds. Pure functions of their
// arguments (integer hashing, no tables, no global state): same inputs, same floats.
//
// `period` > 0 makes the noise repeat every `period` lattice cells in x and y, so a texture
// sampled over exactly that many cells wraps without a seam (the show samples its 256x256
// textures modulo 256). period 0: no wrap.
//
//   valueNoise(x, y, seed, period)     0..1, smooth interpolation of random lattice values
//   gradientNoise(x, y, seed, period)  about -1..1, Perlin-style, 0 on the lattice points
//   fractalNoise(x, y, seed, octaves, period, gradient)
//                                      sum of octaves at doubling frequency and halving
//                                      amplitude, rescaled to 0..1 (period doubles as well)
//   hash32(x, y, seed)                 the lattice hash itself
#include <cstdint>

namespace forge {

uint32_t hash32(int32_t x, int32_t y, uint32_t seed);
float valueNoise(float x, float y, uint32_t seed, int period = 0);
float gradientNoise(float x, float y, uint32_t seed, int period = 0);
float fractalNoise(float x, float y, uint32_t seed, int octaves, int period = 0,
                   bool gradient = true);

} // namespace forge
