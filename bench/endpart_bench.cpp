// The ray tracer: each closing picture rendered pixel by pixel (300x340, 102000 renderStep
// calls), one mirror-sphere arrangement of the final picture, and renderAll into records for a
// 320x170 window at steps 4 and 1 as the textured scenes use it.
//
// With VELMORA_PREVIEW_DIR set, each picture is also written there as pictureK.png in the
// forged closing palette, to look at.
#include "assets/palette.h"
#include "core/random.h"
#include "endpart/end_part.h"
#include "endpart/pictures.h"
#include "forge/scenes/endpart.h"
#include "assets/png_writer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Benchmarks the ray tracer three ways: each closing picture built by buildPicture and rendered
// into a 640x480 screen, the final mirror-sphere arrangement, and renderAll filling HitRecords for
// a textured room. closingSettings runs before a picture is built. renderPicture prepares the
// world for a 300x340 window, then calls renderStep until it reports completion. The picture
// benchmarks report rays_per_s as kPictureCalls per iteration and may leave a PNG preview of their
// last render.
constexpr int kPictureCalls = 300 * 340;

void closingSettings() {
    // The shared visSettings are reset first so that settings left by another benchmark in the
    // same process do not carry into the pictures.
    resetSettings();
    visSettings.ambient = 0.3f;
    visSettings.multiplyReflections = true;
}

void writePreview(const std::vector<uint8_t>& screen, const std::string& name) {
    const char* dir = std::getenv("VELMORA_PREVIEW_DIR");
    // Without the variable nothing is written, so plain benchmark runs touch no files.
    if (!dir) return;
    const forge::Palette768 p = forge::endPartPalette();
    std::vector<uint32_t> rgb(screen.size());
    for (size_t i = 0; i < rgb.size(); ++i) {
        const uint8_t* c = &p[size_t(screen[i]) * 3];
        // Shifting by 18, 10 and 2 scales each component by four into its byte: a component of 63
        // becomes 252.
        rgb[i] = uint32_t(c[0]) << 18 | uint32_t(c[1]) << 10 | uint32_t(c[2]) << 2;
    }
    writePng(std::string(dir) + "/" + name + ".png", rgb.data(), 640, 480);
}

void renderPicture(EndPart& part, const VisCamera& camera, uint8_t* screen, int depth) {
    // Both steps are 1, so every pixel of the 300x340 window is traced. renderStep draws at the
    // window's offset within the 640x480 screen.
    part.world.prepare(camera, 300, 340, 1, 1);
    while (!part.world.renderStep(screen + part.windowOffset, 300, 340, depth)) {
    }
}

void ClosingPicture(benchmark::State& state) {
    const int k = int(state.range(0));
    closingSettings();
    buildRowOffsets(640, 480);
    std::vector<uint8_t> screen(640 * 480, 0);
    EndPart part;
    // A seed per picture index keeps each picture's random layout the same from run to run and
    // different between indices.
    seedRandom(230u + uint32_t(k));
    VisCamera camera;
    // buildPicture also sets the camera and returns the depth passed to every renderStep.
    const int depth = buildPicture(part, k, camera);
    for (auto _ : state) {
        renderPicture(part, camera, screen.data(), depth);
        benchmark::DoNotOptimize(screen.data());
    }
    state.counters["rays_per_s"] =
        benchmark::Counter(double(state.iterations()) * kPictureCalls, benchmark::Counter::kIsRate);
    // Because it is written after the loop, the preview shows the last iteration's render.
    writePreview(screen, "picture" + std::to_string(k));
}
BENCHMARK(ClosingPicture)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

void FinalArrangement(benchmark::State& state) {
    closingSettings();
    buildRowOffsets(640, 480);
    std::vector<uint8_t> screen(640 * 480, 0);
    EndPart part;
    seedRandom(230u);
    VisCamera camera;
    camera.setCamera({-380, 150, -380}, {1, 1, 1}, {0, 1, 0}, 200, 60);
    camera.setFieldOfView(160);
    buildFinalArrangement(part, camera);
    for (auto _ : state) {
        // The final arrangement is always traced to a fixed depth of 10.
        renderPicture(part, camera, screen.data(), 10);
        benchmark::DoNotOptimize(screen.data());
    }
    state.counters["rays_per_s"] =
        benchmark::Counter(double(state.iterations()) * kPictureCalls, benchmark::Counter::kIsRate);
    writePreview(screen, "final");
}
BENCHMARK(FinalArrangement)->Unit(benchmark::kMillisecond);

// A textured room with mirrors and solids, as a scene would render it into records.
void RenderAll320x170(benchmark::State& state) {
    const int step = int(state.range(0));
    resetSettings();
    visSettings.texturedMode = true;
    visSettings.ambient = 0.2f;
    buildRowOffsets(320, 200);
    VisWorld world;
    world.addLight(200, 300, -200);
    world.setTexture(world.addPlane({0, -20, 0}, {0, 1, 0}, true, false), 1);
    world.setTexture(world.addPlane({0, 0, 400}, {0, 0, -1}, true, false), 2);
    world.makeReflective(world.addSphere({0, 40, 0}, 60, true, true));
    world.setTexture(world.addSphere({-120, 20, 80}, 40, true, true), 3);
    world.setTexture(world.addCylinderY({120, 0, 60}, 25, true, true), 4);
    const int glass = world.addSphere({60, 10, -80}, 30, true, true);
    world.makeReflective(glass);
    world.setReflectionFactor(glass, 0.02f);
    VisCamera camera;
    camera.setCamera({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 200, 60);
    camera.setView({10, 120, -300}, {0, 20, 0}, {0, 1, 0});
    camera.setViewport(320, 170);
    // 64000 records cover the most rays either step needs, which is 54400 at step 1.
    std::vector<HitRecord> records(64000);
    for (auto _ : state) {
        world.renderAll(camera, records.data(), 320, 170, 2, step, step);
        benchmark::DoNotOptimize(records.data());
    }
    // Rays round up on each axis: step 4 gives 80 * 43 = 3440, and step 1 gives 320 * 170 = 54400.
    const int rays = ((320 + step - 1) / step) * ((170 + step - 1) / step);
    state.counters["rays_per_s"] =
        benchmark::Counter(double(state.iterations()) * rays, benchmark::Counter::kIsRate);
}
BENCHMARK(RenderAll320x170)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
