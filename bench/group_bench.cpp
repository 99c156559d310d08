// One update of the Group scene in its heaviest mode (the swirl of 18000 particles), and its
// passes one by one: where the time of an update goes.
#include "assets/files.h"
#include "core/scene.h"
#include "effects/group/group.h"
#include "effects/group/particles.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

BitMap* field(uint8_t fill) {
    auto* b = new BitMap;
    b->width = 320;
    b->height = 200;
    b->size = 64000;
    b->pixels = static_cast<uint8_t*>(allocBlock(1, 64000));
    std::memset(b->pixels, fill, 64000);
    b->palette = static_cast<uint8_t*>(allocBlock(1, 768));
    std::memset(b->palette, 0, 768);
    return b;
}

// A Group scene on pictures made in memory: a title whose 180x100 block gives exactly 18000
// particles, a background of gentle stripes; after `swirlUpdates` updates (the first
// initialises).
struct SwirlingGroup {
    Group scene;
    std::vector<uint8_t> screen = std::vector<uint8_t>(64000);
    uint8_t* savedScreen = ScreenBuffer8;

    explicit SwirlingGroup(int swirlUpdates = 50) {
        ScreenBuffer8 = screen.data();
        scene.bitmaps[0] = field(0);
        for (int y = 50; y < 150; ++y)
            std::memset(scene.bitmaps[0]->pixels + y * 320 + 70, 200, 180);
        scene.bitmaps[1] = field(0);
        for (int i = 0; i < 64000; ++i)
            scene.bitmaps[1]->pixels[i] = uint8_t(10 + (i % 320) / 8);
        scene.palette = static_cast<uint8_t*>(allocBlock(1, 768));
        std::memset(scene.palette, 0, 768);
        scene.buffers[0] = static_cast<uint8_t*>(allocBlock(1, 64000));
        scene.particles = static_cast<Particle*>(allocBlock(sizeof(Particle), kMaxParticles));
        buildParticleTables(scene.tables);
        resetAttractors(scene.attractors);
        scene.bindPictures();
        scene.start();
        for (int k = 0; k < swirlUpdates; ++k)
            scene.update(); // the initialisation, then the swirl: a second forms the cloud
    }
    ~SwirlingGroup() {
        destroy(scene);
        ScreenBuffer8 = savedScreen;
    }
};

void GroupSwirlUpdate(benchmark::State& state) {
    SwirlingGroup g;
    for (auto _ : state) {
        g.scene.update();
        benchmark::DoNotOptimize(g.screen.data());
        benchmark::ClobberMemory();
    }
    state.counters["particles"] = g.scene.particleCount;
}
BENCHMARK(GroupSwirlUpdate)->Unit(benchmark::kMicrosecond);

// The first update's initialisation, which takes the start glow made at load.
void GroupInitialise(benchmark::State& state) {
    SwirlingGroup g(0);
    for (auto _ : state) {
        g.scene.initialise();
        benchmark::DoNotOptimize(g.screen.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(GroupInitialise)->Unit(benchmark::kMicrosecond);

// The start glow at load: 32 glow passes of the title's 18000 particles.
void GroupMakeStartGlow(benchmark::State& state) {
    SwirlingGroup g(0);
    for (auto _ : state) {
        g.scene.makeStartGlow();
        benchmark::DoNotOptimize(g.scene.buffers[5]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(GroupMakeStartGlow)->Unit(benchmark::kMicrosecond);

// The passes of one swirl update on the same state. Particle positions and the glow evolve as
// in the show, so each pass sees a formed cloud.
void GroupPass(benchmark::State& state, int pass) {
    SwirlingGroup g;
    Group& s = g.scene;
    for (auto _ : state) {
        switch (pass) {
        case 0:
            swirlParticles(s.particles, s.particleCount, s.attractors);
            break;
        case 1:
            plotParticles(s.particles, s.particleCount, s.buffers[0]);
            break;
        case 2:
            decayGlowFast(s.buffers[0]);
            break;
        case 5:
            decayGlow(s.buffers[0]); // the plain reference
            break;
        case 3:
            compositeGlow(s.buffers[0], s.buffers[2], s.buffers[3], g.screen.data());
            break;
        case 4:
            rippleBackgroundFast(s.tables, s.buffers[3], s.phase, s.buffers[2]);
            break;
        case 6:
            rippleBackground(s.tables, s.buffers[3], s.phase, s.buffers[2]); // the plain one
            break;
        }
        benchmark::DoNotOptimize(g.screen.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(GroupPass, swirl, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GroupPass, plot, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GroupPass, decay, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GroupPass, composite, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GroupPass, ripple, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GroupPass, decayPlain, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GroupPass, ripplePlain, 6)->Unit(benchmark::kMicrosecond);

} // namespace
