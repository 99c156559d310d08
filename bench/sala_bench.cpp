// Sala's depth fog over one 320x200 frame, the sixteen-pixels-a-step form beside its plain twin
// (bytes/s here are pixels/s).
#include "effects/sala/sala.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// A frame as the hall leaves it: a tenth of the pixels undrawn (cleared depth 1.0), the rest
// at distances from 60 to about 700 units, so every fog level is in use.
template <auto fog> void SalaFogFrame(benchmark::State& state) {
    std::vector<uint8_t> table(65536), colour(64000);
    std::vector<float> depth(64000);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = uint8_t((i * 2654435761u) >> 24);
    for (size_t p = 0; p < depth.size(); ++p) {
        colour[p] = uint8_t(p * 7);
        depth[p] = p % 10 == 0 ? 1.0f : 65536.0f / (60.0f + float((p * 37) % 640));
    }
    for (auto _ : state) {
        fog(colour.data(), depth.data(), table.data(), 64000);
        benchmark::DoNotOptimize(colour.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(SalaFogFrame<applyFog>)->Name("SalaFog");
BENCHMARK(SalaFogFrame<applyFogPlain>)->Name("SalaFogPlain");

} // namespace
