// The scenes' heaviest frames, drawn from the show's own data (the archive the build forges
// into build/data): Catedral's whole frame and its glow pass at the clock where both cost most,
// TunnelMo's frame in either phase, Lletres's in its dissolve and with all five words and the
// rope, Spiral's over the longest view of its canyon, among rings and in its spark tunnel. Skipped when the archive has not been built.
#include "assets/data_source.h"
#include "assets/files.h"
#include "assets/palette.h"
#include "core/scene.h"
#include "effects/catedral/catedral.h"
#include "effects/lletres/lletres.h"
#include "effects/spiral/spiral.h"
#include "effects/tunnelmo/tunnelmo.h"
#include "render/render_list.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

namespace {

constexpr const char* kArchive = VELMORA_BENCH_DATA "/velmora.dat";

// Loads and starts a scene as the show's first step does; the screen is the bench's own.
template <typename S> struct RunningScene {
    S scene;
    std::vector<uint8_t> screen = std::vector<uint8_t>(320 * 200);
    uint8_t* savedScreen = ScreenBuffer8;
    bool ok = std::filesystem::exists(kArchive);

    RunningScene() {
        if (!ok) return;
        dataSource.open(kArchive, "", 1);
        createRenderList(1500000, 15000, 15000); // as the show makes it
        setup(scene, "", 320, 200, 0, 1);
        scene.load();
        scene.buffers[0] = static_cast<uint8_t*>(allocBlock(1, 320 * 200));
        ScreenBuffer8 = screen.data();
        buildRowOffsets(320, 200); // as the scene's first step does
        ShowClock = 0.0f;
        scene.start();
    }
    ~RunningScene() {
        if (!ok) return;
        destroy(scene);
        destroyRenderList();
        ScreenBuffer8 = savedScreen;
    }
    void drawAt(float t) {
        ShowClock = t;
        scene.drawFrame();
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    // The lamps at their largest: a sync event heard 24 frames before t brings the pulse to its
    // peak (level 2) at t.
    void drawAtPulsePeak(float t) {
        scene.syncEvent.store(24);
        drawAt(t - 24.0f);
        drawAt(t);
    }
};

// Catedral's heaviest moments with the lamps at their pulse's peak: frame 81 draws the most
// faces (the nave from its entrance), frame 1138 has the lamps around the camera so that the
// glow pass visits nearly every pair for most lamps.
constexpr int kMostFaces = 81, kWidestGlow = 1138;

void CatedralHeaviestFrame(benchmark::State& state) {
    RunningScene<Catedral> s;
    if (!s.ok) return state.SkipWithError("no built archive");
    s.drawAtPulsePeak(float(state.range(0)));
    for (auto _ : state)
        s.drawAt(float(state.range(0)));
}
BENCHMARK(CatedralHeaviestFrame)->Arg(kMostFaces)->Arg(kWidestGlow)->Unit(benchmark::kMicrosecond);

// The glow pass alone on the frame and depth of that moment: the fast pass with each kernel
// (0 plain, 1 SSE2, 2 AVX2) and the plain twin.
void CatedralHeaviestGlow(benchmark::State& state) {
    const auto kernel = GlowKernel(state.range(1));
    if (!glowKernelAvailable(kernel)) return state.SkipWithError("kernel not available");
    RunningScene<Catedral> s;
    if (!s.ok) return state.SkipWithError("no built archive");
    Catedral& c = s.scene;
    s.drawAtPulsePeak(float(state.range(0)));
    for (auto _ : state) {
        applyLightGlow(c.glow, c.cameraLights, c.buffers[0], c.target.depth, s.screen.data(),
                       kernel);
        benchmark::DoNotOptimize(s.screen.data());
    }
}
BENCHMARK(CatedralHeaviestGlow)
    ->ArgsProduct({{kMostFaces, kWidestGlow}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

void CatedralHeaviestGlowPlain(benchmark::State& state) {
    RunningScene<Catedral> s;
    if (!s.ok) return state.SkipWithError("no built archive");
    Catedral& c = s.scene;
    s.drawAtPulsePeak(float(state.range(0)));
    for (auto _ : state) {
        applyLightGlowPlain(c.glow, c.cameraLights, c.buffers[0], c.target.depth, s.screen.data());
        benchmark::DoNotOptimize(s.screen.data());
    }
}
BENCHMARK(CatedralHeaviestGlowPlain)
    ->Arg(kMostFaces)
    ->Arg(kWidestGlow)
    ->Unit(benchmark::kMicrosecond);

// TunnelMo in its painter's phase (far faces first, no depth) and in its depth phase with the
// water laid over through the mix table.
void TunnelMoFrame(benchmark::State& state) {
    RunningScene<TunnelMo> s;
    if (!s.ok) return state.SkipWithError("no built archive");
    for (auto _ : state)
        s.drawAt(float(state.range(0)));
}
BENCHMARK(TunnelMoFrame)->Arg(400)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Lletres in its dissolve (t = 100) and at t = 2000 with the five words and the rope (the
// rope steps whenever 15 ms of the tick source have passed, not here: its cost is the same).
void LletresFrame(benchmark::State& state) {
    RunningScene<Lletres> s;
    if (!s.ok) return state.SkipWithError("no built archive");
    s.scene.wordCount = kWordCount;
    for (auto _ : state)
        s.drawAt(float(state.range(0)));
}
BENCHMARK(LletresFrame)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Spiral early in the flight (the whole canyon ahead), at t = 1500 among open rings and in
// the spark tunnel under the 3D picture (t = 3600). Every frame of the loop is drawn at the same
// clock: the trough is extended once, then only redrawn.
void SpiralFrame(benchmark::State& state) {
    RunningScene<Spiral> s;
    if (!s.ok) return state.SkipWithError("no built archive");
    for (auto _ : state)
        s.drawAt(float(state.range(0)));
}
BENCHMARK(SpiralFrame)->Arg(300)->Arg(1500)->Arg(3600)->Unit(benchmark::kMicrosecond);

} // namespace
