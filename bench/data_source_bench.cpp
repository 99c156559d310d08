// Opening the largest archive the format allows (65535 entries) and looking up its last name:
// the directory is read once at start, lookups are linear.
#include "assets/data_source.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string fullArchive() {
    static const std::string path = [] {
        const std::string p =
            (std::filesystem::temp_directory_path() / "velmora_bench_full.dat").string();
        std::string bytes(1, 'x');
        for (int i = 65534; i >= 0; --i) {
            char e[21] = {};
            std::snprintf(e, 14, "e%05d.gif", i);
            e[13] = 1; // size 1, offset 0
            bytes.append(e, 21);
        }
        bytes += '\xff';
        bytes += '\xff';
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }();
    return path;
}

void BM_OpenFullArchive(benchmark::State& state) {
    const std::string path = fullArchive();
    for (auto _ : state) {
        DataSource source;
        source.open(path.c_str(), "", 1);
        benchmark::DoNotOptimize(source.entryCount());
    }
}
BENCHMARK(BM_OpenFullArchive)->Unit(benchmark::kMillisecond);

void BM_LookUpLastOfFullArchive(benchmark::State& state) {
    DataSource source;
    source.open(fullArchive().c_str(), "", 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(source.offsetOf("E65534.GIF"));
}
BENCHMARK(BM_LookUpLastOfFullArchive)->Unit(benchmark::kMicrosecond);

} // namespace
