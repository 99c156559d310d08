// The gentle mode's cost per presented 640x480 frame (the goal: 0.1 ms at most), on a still
// detailed picture (what nearly every frame is), measured from the frame and from the 8-bit
// screen it was made of, and on a whole-picture strobe (softened or held every frame, its
// worst); and the flash check's analysis of one 640x480 frame
// (the goal: a whole-show recording at ten times real time, 600 frames a second with decoding).
#include "core/gentle.h"
#include "flashcheck/flash_check.h"

#include "iteration_clock.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480;

std::vector<uint32_t> randomFrame(unsigned seed) {
    std::vector<uint32_t> frame(size_t(kWidth) * kHeight);
    std::mt19937 random(seed);
    for (uint32_t& p : frame)
        p = random() & 0xFFFFFF;
    return frame;
}

void perFrame(benchmark::State& state, const IterationClock& clock) {
    state.counters["ms/frame"] = clock.perIteration() * 1e3;
}

void BM_GentleStillFrame(benchmark::State& state) {
    // A picture that does not flash is never written to: the same frame serves every time.
    std::vector<uint32_t> frame = randomFrame(1);
    GentleLimiter limiter;
    uint32_t ms = 0;
    IterationClock clock{state};
    for (auto _ : state) {
        clock.time([&] {
            limiter.apply(frame.data(), kWidth, kHeight, ms);
            benchmark::ClobberMemory();
        });
        ms += 16;
    }
    perFrame(state, clock);
}
BENCHMARK(BM_GentleStillFrame)->UseManualTime();

void BM_GentleStillScreen(benchmark::State& state) {
    // What a scene presents at 640x480: its 320x200 screen doubled into rows 40..439, which
    // the limiter measures from the screen's bytes.
    std::vector<uint8_t> screen(320 * 200);
    std::vector<uint32_t> palette(256), frame(size_t(kWidth) * kHeight, 0);
    std::mt19937 random(4);
    for (uint8_t& p : screen)
        p = uint8_t(random());
    for (uint32_t& p : palette)
        p = random() & 0xFFFFFF;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < kWidth; ++x)
            frame[size_t((40 + y) * kWidth + x)] = palette[screen[size_t(y / 2 * 320 + x / 2)]];
    const IndexedSource source{screen.data(), 320, 200, 2, 40, palette.data()};
    GentleLimiter limiter;
    uint32_t ms = 0;
    IterationClock clock{state};
    for (auto _ : state) {
        clock.time([&] {
            limiter.apply(frame.data(), kWidth, kHeight, ms, &source);
            benchmark::ClobberMemory();
        });
        ms += 16;
    }
    perFrame(state, clock);
}
BENCHMARK(BM_GentleStillScreen)->UseManualTime();

void BM_GentleStrobe(benchmark::State& state) {
    const std::vector<uint32_t> dark(size_t(kWidth) * kHeight, 0x000000),
        light(size_t(kWidth) * kHeight, 0xFFFFFF);
    std::vector<uint32_t> frame;
    GentleLimiter limiter;
    uint32_t ms = 0;
    int k = 0;
    IterationClock clock{state};
    for (auto _ : state) {
        frame = ++k % 2 ? light : dark;
        clock.time([&] {
            limiter.apply(frame.data(), kWidth, kHeight, ms);
            benchmark::ClobberMemory();
        });
        ms += 16;
    }
    perFrame(state, clock);
}
BENCHMARK(BM_GentleStrobe)->UseManualTime();

void BM_FlashCheckFrame(benchmark::State& state) {
    const std::vector<uint32_t> a = randomFrame(2), b = randomFrame(3);
    flashcheck::FlashCheck check;
    std::string error;
    int k = 0;
    IterationClock clock{state};
    for (auto _ : state)
        clock.time([&] {
            const std::vector<uint32_t>& frame = k % 2 ? a : b;
            check.addFrame(frame.data(), kWidth, kHeight, k++ / 60.0, error);
        });
    perFrame(state, clock);
}
BENCHMARK(BM_FlashCheckFrame)->UseManualTime();

} // namespace
