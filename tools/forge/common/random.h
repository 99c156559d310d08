#pragma once
// ForgeRandom: the forge's own small deterministic generator (splitmix64). The same seed gives
// the same numbers on every machine and run; it never reads the time of day and shares no
// state, so units running side by side each keep their own.
//
//   ForgeRandom rng(seed);
//   rng.next()        64 random bits
//   rng.below(n)      0 .. n-1 (n > 0)
//   rng.unit()        0.0f <= x < 1.0f, a multiple of 2^-24
//   rng.range(a, b)   a <= x < b
#include <cstdint>

namespace forge {

class ForgeRandom {
  public:
    explicit ForgeRandom(uint64_t seed) : state(seed) {}

    uint64_t next() {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The modulo bias is below 2^-32 for the small n the forge uses; exactness is not needed.
    uint32_t below(uint32_t n) { return uint32_t(next() % n); }
    float unit() { return float(next() >> 40) * (1.0f / 16777216.0f); }
    float range(float a, float b) { return a + (b - a) * unit(); }

  private:
    uint64_t state;
};

// Mixes a seed with a small index into an independent seed (for per-layer or per-glyph streams).
inline uint64_t mixSeed(uint64_t seed, uint64_t index) {
    ForgeRandom r(seed ^ (index * 0xD1B54A32D192ED03ull));
    return r.next();
}

} // namespace forge
