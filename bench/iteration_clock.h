#pragma once
// A time per item (a pixel, a frame) reported as a plain number. Google Benchmark prints an
// inverted rate counter with a seconds unit whatever its scale ("0.03s" for 0.03 ns a pixel), so
// the benchmarks that report one time each iteration's timed part themselves: they are
// registered with ->UseManualTime(), and the counter divides the clock's total.
#include <benchmark/benchmark.h>

#include <chrono>

struct IterationClock {
    benchmark::State& state;
    double seconds = 0; // summed over the iterations

    // Runs timed() once and counts its time as this iteration's; call it once per iteration.
    template <class Timed> void time(Timed&& timed) {
        const auto start = std::chrono::steady_clock::now();
        timed();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        seconds += took.count();
    }
    double perIteration() const {
        return state.iterations() > 0 ? seconds / double(state.iterations()) : 0.0;
    }
};
