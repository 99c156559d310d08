// CPU time to render one minute of the soundtrack (44.1 kHz stereo, the show's slices and sync
// bookkeeping included), as a fraction of that minute: the "cpu_per_minute" counter. The module
// is $VELMORA_MODULE, else the forged velmora.s3m beside the build's programs (build/data), else
// a generated eight-channel test module.
#include "forge/music/s3m_writer.h"
#include "platform/module_renderer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace forge;

namespace {

// Two patterns of eight channels with one looping 256-byte sawtooth sample, serialised by writeS3m
// into the same bytes a file on disk would give.
std::vector<uint8_t> generatedModule() {
    S3mModule m;
    m.channelCount = 8;
    m.orders = {0, 1};
    S3mSample saw;
    saw.name = "saw";
    for (int i = 0; i < 256; ++i)
        saw.data.push_back(int8_t(i - 128));
    saw.loop = true;
    saw.loopEnd = 256;
    m.samples.push_back(saw);
    m.patterns.resize(2);
    for (int p = 0; p < 2; ++p)
        for (int row = 0; row < kS3mRows; ++row)
            for (int ch = 0; ch < 8; ++ch) {
                S3mCell& c = m.patterns[p].cells[row][ch];
                // Notes go only where row plus channel is even, so four of the eight channels
                // sound on each row.
                if ((row + ch) % 2) continue;
                // The high nibble is the octave and the low one the semitone 0..11; channel 1 at
                // row 1 of pattern 0 gives 0x30 + 0 + 0x10 = 0x40.
                c.note = uint8_t(0x30 + ((row * 5 + ch * 7 + p) % 12) + 16 * (ch % 3));
                c.instrument = 1;
                c.volume = 40;
            }
    // Channel 7 at row 0 was left empty by the checkerboard (0 + 7 is odd), so this cell carries
    // only the 'W' command.
    m.patterns[0].cells[0][7] = {255, 0, 255, s3mCommand('W'), 1};
    return writeS3m(m);
}

std::vector<uint8_t> benchModule(std::string& which) {
    std::filesystem::path candidates[2];
    if (const char* env = std::getenv("VELMORA_MODULE")) candidates[0] = env;
    std::error_code ec;
    // Off Linux, or when the link can't be read, the second candidate stays empty and the loop
    // skips it.
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) candidates[1] = self.parent_path().parent_path() / "data" / "velmora.s3m";
    for (const auto& path : candidates) {
        if (path.empty() || !std::filesystem::exists(path)) continue;
        std::ifstream in(path, std::ios::binary);
        which = path.string();
        return {std::istreambuf_iterator<char>(in), {}};
    }
    which = "generated test module";
    return generatedModule();
}

void BM_RenderOneMinute(benchmark::State& state) {
    std::string which;
    const std::vector<uint8_t> file = benchModule(which);
    state.SetLabel(which);
    std::vector<int16_t> block(2 * 512);
    double cpuSeconds = 0;
    for (auto _ : state) {
        // A fresh renderer each iteration starts every timed minute from the module's beginning.
        ModuleRenderer renderer;
        std::string error;
        if (!renderer.load(file, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // The clock starts after the load, so the counter measures rendering alone while the
        // benchmark's own time includes the load.
        std::clock_t start = std::clock();
        QueuedSync event{};
        // Blocks of 512 stereo frames can overshoot the minute by up to 511 frames.
        while (renderer.position() < uint64_t(60) * kMusicRate) {
            renderer.render(block.data(), 512);
            while (renderer.takeSync(renderer.position(), event))
                benchmark::DoNotOptimize(event);
        }
        cpuSeconds += double(std::clock() - start) / CLOCKS_PER_SEC;
        benchmark::DoNotOptimize(block.data());
    }
    // For example, 0.6 CPU seconds per rendered minute gives 0.01.
    state.counters["cpu_per_minute"] = cpuSeconds / 60.0 / double(state.iterations());
}
BENCHMARK(BM_RenderOneMinute)->Unit(benchmark::kMillisecond);

} // namespace
