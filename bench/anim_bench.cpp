// The ray-traced scenes' frames: Anim1's quarter-resolution shots (empty room, the mirror bead
// with the bored small ball, the rods and bored ball), one mosaic view, Anim2's two shots; and
// the sample expansion alone; whole runs of both scenes (frame_ms: the mean time of a frame).
// Argument 0 traces with the fast paths, 1 with their plain twins. Scenes load their forged
// assets from a temporary directory.
#include "assets/data_source.h"
#include "assets/palette.h"
#include "core/scene.h"
#include "effects/anim1/anim1.h"
#include "effects/anim2/anim2.h"
#include "forge/scenes/anim.h"

#include "iteration_clock.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<uint8_t> screen(64000);

// The benchmark's argument 1 traces the plain way (the fast paths' plain twins), 0 the fast way.
struct TracingMode {
    explicit TracingMode(const benchmark::State& state) : saved(visPlainTracing) {
        visPlainTracing = state.range(0) != 0;
    }
    ~TracingMode() { visPlainTracing = saved; }
    bool saved;
};

std::string assetDirectory() {
    static const std::string dir = [] {
        const std::string d = (std::filesystem::temp_directory_path() /
                               ("velmora-anim-bench-" + std::to_string(getpid())))
                                  .string();
        std::filesystem::create_directories(d);
        std::string error;
        if (!forge::forgeAnim1(d, error) || !forge::forgeAnim2(d, error)) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
        return d;
    }();
    return dir;
}

template <class SceneType> std::unique_ptr<SceneType> loaded() {
    dataSource.open("", assetDirectory().c_str(), 0);
    ScreenBuffer8 = screen.data();
    buildRowOffsets(320, 200);
    ShowClock = 0;
    auto scene = std::make_unique<SceneType>();
    scene->load();
    scene->buffers[0] = static_cast<uint8_t*>(std::calloc(1, 64000));
    scene->start();
    return scene;
}

// Anim1 brought to clock `t` through its stages, then one frame per iteration near t.
void anim1Shot(benchmark::State& state, float t) {
    const TracingMode mode(state);
    auto scene = loaded<Anim1>();
    for (float s : {100.0f, 2800.0f, 4100.0f, 5400.0f, 5750.0f})
        if (s <= t) {
            ShowClock = s;
            scene->drawFrame();
        }
    float clock = t;
    for (auto _ : state) {
        ShowClock = clock;
        clock += 0.5f;
        scene->drawFrame();
    }
    destroy(*scene);
}

void Anim1EmptyRoom(benchmark::State& state) {
    anim1Shot(state, 1700);
}
void Anim1BeadAndBall(benchmark::State& state) {
    anim1Shot(state, 4600);
}
void Anim1RodsAndBall(benchmark::State& state) {
    anim1Shot(state, 5750);
}

// One mosaic view per frame: the set-up is repeated for each, outside the timing.
void Anim1MosaicView(benchmark::State& state) {
    const TracingMode mode(state);
    auto scene = loaded<Anim1>();
    for (float s : {100.0f, 2800.0f, 4100.0f, 5400.0f, 5750.0f}) {
        ShowClock = s;
        scene->drawFrame();
    }
    scene->syncMode = 66;
    for (auto _ : state) {
        if (scene->stage > 13) {
            state.PauseTiming();
            scene->stage = 6;
            state.ResumeTiming();
        }
        ShowClock += 1;
        scene->drawFrame();
    }
    destroy(*scene);
}

void anim2Shot(benchmark::State& state, bool second) {
    const TracingMode mode(state);
    auto scene = loaded<Anim2>();
    ShowClock = 1;
    scene->drawFrame();
    if (second) {
        ShowClock = 600;
        scene->drawFrame();
    }
    float clock = 100;
    for (auto _ : state) {
        ShowClock = clock;
        clock = clock > 590 ? 100 : clock + 0.5f;
        scene->drawFrame();
    }
    destroy(*scene);
}

void Anim2Goblet(benchmark::State& state) {
    anim2Shot(state, false);
}
void Anim2Water(benchmark::State& state) {
    anim2Shot(state, true);
}

// Whole runs: Anim1's shots every 25 clock units through all stages, then the eight mosaic
// views; Anim2's two shots every 10 units. One run per iteration (the loading outside the
// timing); the counter gives the mean time of a frame.
// One whole run per iteration: `play` draws the frames of a freshly loaded scene and returns
// how many it drew; the loading and the release stay outside the timing.
template <class SceneType, class Play> void timedRuns(benchmark::State& state, Play play) {
    const TracingMode mode(state);
    IterationClock clock{state};
    int frames = 0;
    for (auto _ : state) {
        auto scene = loaded<SceneType>();
        clock.time([&] { frames += play(*scene); });
        destroy(*scene);
    }
    state.counters["frame_ms"] = frames > 0 ? clock.seconds * 1000.0 / frames : 0.0;
}

void Anim1Run(benchmark::State& state) {
    timedRuns<Anim1>(state, [](Anim1& scene) {
        int frames = 0;
        for (float t = 0; t < 6750; t += 25, ++frames) {
            ShowClock = t;
            scene.drawFrame();
        }
        scene.syncMode = 66;
        for (int k = 0; k < 8; ++k, ++frames) {
            ShowClock += 1;
            scene.drawFrame();
        }
        return frames;
    });
}

void Anim2Run(benchmark::State& state) {
    timedRuns<Anim2>(state, [](Anim2& scene) {
        int frames = 0;
        for (int shot = 0; shot < 2; ++shot) {
            for (float t = 0; t < 600; t += 10, ++frames) {
                ShowClock = t;
                scene.drawFrame();
            }
            ShowClock = 600; // the change of set, then the clock starts again
            scene.drawFrame();
        }
        return frames;
    });
}

void ExpandSamples(benchmark::State& state) {
    std::vector<HitRecord> records(kAnimRecordCount, HitRecord{});
    for (size_t k = 0; k < records.size(); ++k) {
        records[k].written = k % 7 != 0;
        records[k].u = int16_t(k * 3);
        records[k].v = int16_t(k / 320);
        records[k].brightness = float(k % 11) / 10.0f;
        records[k].shadow = uint8_t(k % 13 == 0);
    }
    std::vector<uint8_t> texture(65536, 7), frame(64000);
    TextureSet textures;
    for (auto& t : textures)
        t = texture.data();
    buildRowOffsets(320, 200);
    for (auto _ : state) {
        expandSamples(records.data(), textures, 320, 170, 4, 4, frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
}

BENCHMARK(Anim1EmptyRoom)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Anim1BeadAndBall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Anim1RodsAndBall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Anim1MosaicView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Anim2Goblet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Anim2Water)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Anim1Run)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Anim2Run)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ExpandSamples)->Unit(benchmark::kMicrosecond);

} // namespace
