// The forge's share of the data build (which should stay within 30 s on two cores): every unit
// into a scratch directory, on the two threads the build uses, and the archive check.
#include "forge/check.h"
#include "forge/units.h"
#include "pack/archive.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

using namespace forge;
using namespace packtool;

namespace {

std::string scratch(const char* tag) {
    return (std::filesystem::temp_directory_path() /
            ("velmora-bench-" + std::string(tag) + "-" + std::to_string(::getpid())))
        .string();
}

void BM_ForgeAllUnits(benchmark::State& state) {
    const std::string dir = scratch("forge");
    std::vector<std::string> errors;
    for (auto _ : state)
        if (!runUnits(dir + "/assets", dir + "/music", 2, errors)) state.SkipWithError("failed");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ForgeAllUnits)->Unit(benchmark::kMillisecond);

void BM_CheckArchive(benchmark::State& state) {
    const std::string dir = scratch("check");
    std::vector<std::string> errors;
    std::string error;
    if (!runUnits(dir + "/assets", dir + "/music", 2, errors) ||
        !packDirectory(dir + "/assets", dir + "/velmora.dat", error)) {
        state.SkipWithError("no archive");
        return;
    }
    for (auto _ : state) {
        PackedArchive archive;
        loadArchive(dir + "/velmora.dat", archive, error);
        benchmark::DoNotOptimize(checkArchive(archive, manifest()).good);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CheckArchive)->Unit(benchmark::kMillisecond);

} // namespace
