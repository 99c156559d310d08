// Table builds over a palette the show ships (GrupName's, whose mix table the data build
// computes), and the remap from a designed ramp palette to it.
#include "assets/palette_tables.h"
#include "forge/scenes/grupname.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace forge;

namespace {

// Eight ramps of 32 entries from black to a hue, brightened past 63 so that each ramp ends in
// duplicates, as the scenes' palettes do.
std::vector<uint8_t> rampPalette() {
    const int hues[8][3] = {{63, 20, 0}, {0, 40, 63},  {63, 63, 63}, {40, 0, 50},
                            {0, 63, 10}, {63, 50, 30}, {20, 20, 40}, {63, 0, 0}};
    std::vector<uint8_t> p(768);
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 32; ++k)
            for (int c = 0; c < 3; ++c) {
                // Each component is hue * k * 5 / 128, clamped to 63: for a component of 63, entry
                // 25 gives 61 and entries 26 to 31 all give 63, while a component of 40 or less
                // never reaches the clamp (40 * 31 * 5 / 128 = 48).
                int v = hues[r][c] * k * 5 / (32 * 4);
                p[size_t(3 * (r * 32 + k) + c)] = uint8_t(v > 63 ? 63 : v);
            }
    return p;
}

// Copies GrupName's 256 RGB triples into a vector, because the builders take the palette by
// pointer.
std::vector<uint8_t> showPalette() {
    const Palette768 p = grupNamePalette();
    return std::vector<uint8_t>(p.begin(), p.end());
}

// Builds both tables once at mix weight 0.5 and compares all 65536 entries before timing; a
// mismatch skips the run rather than timing a wrong result.
void BM_BuildMixTable(benchmark::State& state) {
    std::vector<uint8_t> palette = showPalette(), table(65536), plain(65536);
    buildMixTable(0.5f, palette.data(), table.data());
    buildMixTablePlain(0.5f, palette.data(), plain.data());
    if (table != plain) state.SkipWithError("differs from the plain loop");
    for (auto _ : state) {
        buildMixTable(0.5f, palette.data(), table.data());
        benchmark::DoNotOptimize(table.data());
    }
}
BENCHMARK(BM_BuildMixTable)->Unit(benchmark::kMillisecond);

void BM_BuildMixTablePlain(benchmark::State& state) {
    std::vector<uint8_t> palette = showPalette(), table(65536);
    for (auto _ : state) {
        buildMixTablePlain(0.5f, palette.data(), table.data());
        benchmark::DoNotOptimize(table.data());
    }
}
BENCHMARK(BM_BuildMixTablePlain)->Unit(benchmark::kMillisecond);

// The overlay builder is checked against the plain loop for each argument, 0 and 1; only argument
// 0 has a plain benchmark to compare times with.
void BM_BuildOverlayTable(benchmark::State& state) {
    std::vector<uint8_t> palette = showPalette(), table(65536), plain(65536);
    buildOverlayTable(palette.data(), table.data(), int(state.range(0)));
    buildOverlayTablePlain(palette.data(), plain.data(), int(state.range(0)));
    if (table != plain) state.SkipWithError("differs from the plain loop");
    for (auto _ : state) {
        buildOverlayTable(palette.data(), table.data(), int(state.range(0)));
        benchmark::DoNotOptimize(table.data());
    }
}
BENCHMARK(BM_BuildOverlayTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BuildOverlayTablePlain(benchmark::State& state) {
    std::vector<uint8_t> palette = showPalette(), table(65536);
    for (auto _ : state) {
        buildOverlayTablePlain(palette.data(), table.data(), int(state.range(0)));
        benchmark::DoNotOptimize(table.data());
    }
}
BENCHMARK(BM_BuildOverlayTablePlain)->Arg(0)->Unit(benchmark::kMillisecond);

// Pixel i starts as i * 13 mod 256; 13 is odd, so every 256 consecutive pixels hold all 256
// indices.
void BM_RemapPixels(benchmark::State& state) {
    std::vector<uint8_t> from = rampPalette(), to = showPalette(), pixels(64000);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 13);
    for (auto _ : state) {
        // Remaps in place, so after the first iteration the input is the previous output; the
        // items counted are pixels, giving a rate per pixel.
        remapPixels(0, from.data(), to.data(), pixels.data(), uint32_t(pixels.size()));
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(pixels.size()));
}
BENCHMARK(BM_RemapPixels)->Unit(benchmark::kMicrosecond);

} // namespace
