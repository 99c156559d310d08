// Frame presentation costs: every row converter over a 640x480 frame and the 320x200 screen's
// doubling into it, in ns per pixel, beside a memcpy of the same bytes.
#include "assets/palette.h"
#include "core/present.h"
#include "platform/display.h"
#include "platform/row_converters.h"

#include "iteration_clock.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Times how fast 640x480 frames become display bytes. Each row converter runs row by row over a
// fixed random frame into a surface sized by its bytes per pixel, and a memcpy of the 4-byte frame
// gives the baseline. presentScreen expands a 320x200 indexed screen through the palette into
// FrameBuffer32. Every benchmark times only its work inside IterationClock under manual time and
// reports ns/pixel through perPixel.
constexpr int kWidth = 640, kHeight = 480, kPixels = kWidth * kHeight;

// Seed 1 makes every run convert the same pixels, and the mask leaves the top byte of each pixel
// zero.
std::vector<uint32_t> randomFrame() {
    std::vector<uint32_t> frame(kPixels);
    std::mt19937 random(1);
    for (uint32_t& p : frame)
        p = random() & 0xFFFFFF;
    return frame;
}

void perPixel(benchmark::State& state, const IterationClock& clock) {
    // Seconds per iteration are spread over 307200 pixels: 3 ms a frame gives 3e-3 * 1e9 / 307200,
    // about 9.8 ns/pixel.
    state.counters["ns/pixel"] = clock.perIteration() * 1e9 / kPixels;
}

void runConverter(benchmark::State& state, RowConverter convert, int bytes) {
    std::vector<uint32_t> frame = randomFrame();
    // Rows sit kWidth * bytes apart with no padding, so Pack24's rows are 1920 bytes and its
    // surface 921600 bytes.
    std::vector<uint8_t> surface(size_t(kPixels) * bytes);
    IterationClock clock{state};
    for (auto _ : state)
        clock.time([&] {
            for (int y = 0; y < kHeight; ++y)
                convert(frame.data() + y * kWidth, surface.data() + size_t(y) * kWidth * bytes,
                        kWidth);
            // These two calls keep the compiler from dropping the surface writes as unused.
            benchmark::DoNotOptimize(surface.data());
            benchmark::ClobberMemory();
        });
    perPixel(state, clock);
}

void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<uint32_t> frame = randomFrame();
    std::vector<uint8_t> surface(size_t(kPixels) * 4);
    IterationClock clock{state};
    for (auto _ : state)
        clock.time([&] {
            std::memcpy(surface.data(), frame.data(), surface.size());
            benchmark::DoNotOptimize(surface.data());
            benchmark::ClobberMemory();
        });
    perPixel(state, clock);
}
BENCHMARK(BM_MemcpyFrame)->UseManualTime();

BENCHMARK_CAPTURE(runConverter, Copy32, convertCopy32, 4)->UseManualTime();
BENCHMARK_CAPTURE(runConverter, Swap32, convertSwap32, 4)->UseManualTime();
BENCHMARK_CAPTURE(runConverter, Pack24, convertPack24, 3)->UseManualTime();
BENCHMARK_CAPTURE(runConverter, Pack24Swapped, convertPack24Swapped, 3)->UseManualTime();
BENCHMARK_CAPTURE(runConverter, Rgb565, convert565, 2)->UseManualTime();
BENCHMARK_CAPTURE(runConverter, Rgb565Swapped, convert565Swapped, 2)->UseManualTime();

// presentScreen's expansion at 640x480 (no display open: presentFrame returns at once).
void BM_PresentScreen640(benchmark::State& state) {
    std::vector<uint32_t> frame(kPixels);
    std::vector<uint8_t> screen(64000);
    std::mt19937 random(2);
    for (uint8_t& p : screen)
        p = uint8_t(random());
    // Each component is masked to 0..63, with a different multiplier per channel, so the entries
    // vary with the index.
    for (int i = 0; i < 256; ++i)
        setPaletteEntry(i, i & 63, (i * 3) & 63, (i * 7) & 63);
    DisplayConfig config;
    config.headless = true;
    configureDisplay(config);
    openDisplay(kWidth, kHeight, "bench");
    closeDisplay(); // keeps the 640 width for the expansion, presents nothing
    FrameBuffer32 = frame.data();
    IterationClock clock{state};
    for (auto _ : state)
        clock.time([&] {
            presentScreen(screen.data());
            benchmark::DoNotOptimize(frame.data());
            benchmark::ClobberMemory();
        });
    // The frame vector is destroyed on return, so the global must not keep pointing at it.
    FrameBuffer32 = nullptr;
    perPixel(state, clock);
}
BENCHMARK(BM_PresentScreen640)->UseManualTime();

} // namespace
