// Per-frame costs of the table blend, the rotozoomer variants, one fire step, GrupName's whole
// frame and Catedral's glow pass, beside a memcpy of one 320x200 screen (64000 bytes) in the same
// run.
#include "assets/files.h"
#include "assets/font.h"
#include "assets/palette.h"
#include "core/random.h"
#include "effects/catedral/catedral.h"
#include "effects/common/blend.h"
#include "effects/common/rotozoom.h"
#include "effects/foc/fire.h"
#include "effects/grupname/grupname.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> texture(size_t size) {
    std::vector<uint8_t> t(size);
    for (size_t i = 0; i < size; ++i)
        t[i] = uint8_t((i * 2654435761u) >> 24);
    return t;
}

void Memcpy64000(benchmark::State& state) {
    std::vector<uint8_t> a(64000, 1), b(64000);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), 64000);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(Memcpy64000);

// One full-screen table blend: goal at least 1 Gpixel/s on one core (bytes/s here are pixels/s).
void BlendThroughTable64000(benchmark::State& state) {
    const std::vector<uint8_t> table = texture(65536), s = texture(64000);
    std::vector<uint8_t> d(64000);
    for (size_t i = 0; i < d.size(); ++i)
        d[i] = uint8_t(i * 7);
    for (auto _ : state) {
        blendThroughTable(s.data(), d.data(), table.data(), 64000);
        benchmark::DoNotOptimize(d.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(BlendThroughTable64000);

void RotozoomFrame(benchmark::State& state, void (*draw)(Rotozoom&), size_t size) {
    const std::vector<uint8_t> src = texture(size);
    std::vector<uint8_t> dst(64000);
    Rotozoom r;
    r.destination = dst.data();
    r.source = src.data();
    r.sourceSize = uint32_t(src.size());
    r.centreU = 128.5f;
    r.centreV = 100.5f;
    float angle = 0.0f;
    for (auto _ : state) {
        r.angle = angle;
        r.scale = 0.7f + 0.001f * angle;
        angle += 1.0f;
        draw(r);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(RotozoomFrame, rotozoom256, rotozoom256, 65536);
BENCHMARK_CAPTURE(RotozoomFrame, rotozoom256Opaque, rotozoom256Opaque, 65536);
BENCHMARK_CAPTURE(RotozoomFrame, rotozoom320, rotozoom320, 64000);
BENCHMARK_CAPTURE(RotozoomFrame, rotozoom512, rotozoom512, 262144);

// A field in mid-burn: heat spread over the whole picture, flames on every rim.
void FireStep(benchmark::State& state) {
    std::vector<uint8_t> heat(kFireFieldSize), previous(kFireFieldSize), flame(kFireFieldSize),
        view(kFireFieldSize), picture = texture(kFireShown), screen(kFireShown);
    for (int i = 0; i < kFireFieldSize; ++i)
        previous[i] = uint8_t((i * 7) % 200);
    FireField field{heat.data(), previous.data(), flame.data(), view.data(), picture.data()};
    seedRandom(230);
    for (auto _ : state) {
        fireStep(field, screen.data());
        // Keep the field burning rather than burnt out.
        if (field.heat[32000] == 255) std::memset(field.heat, 0, kFireFieldSize);
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FireStep);

BitMap* bitMap(int w, int h) {
    auto* b = new BitMap;
    b->width = uint16_t(w);
    b->height = uint16_t(h);
    b->size = uint32_t(w * h);
    b->pixels = static_cast<uint8_t*>(allocBlock(1, b->size));
    const std::vector<uint8_t> t = texture(b->size);
    std::memcpy(b->pixels, t.data(), b->size);
    b->palette = static_cast<uint8_t*>(allocBlock(1, 768));
    std::memset(b->palette, 0, 768);
    return b;
}

// Stage 8: the background, six rows of numbers, L8 (512) under L7 (256), the thumbnail and the
// blend with the right neighbour: the heaviest frame of the scene.
void GrupNameFrame(benchmark::State& state) {
    std::vector<uint8_t> screen(64000);
    uint8_t* saved = ScreenBuffer8;
    ScreenBuffer8 = screen.data();
    GrupName scene;
    for (int k = 0; k < 5; ++k)
        scene.bitmaps[k] = bitMap(256, 256);
    scene.bitmaps[5] = bitMap(512, 512);
    scene.bitmaps[6] = bitMap(256, 256);
    scene.bitmaps[7] = bitMap(320, 200);
    scene.palette = static_cast<uint8_t*>(allocBlock(1, 768));
    for (int k = 0; k < 768; ++k)
        scene.palette[k] = uint8_t(k / 12);
    scene.buffers[0] = static_cast<uint8_t*>(allocBlock(1, 64000));
    scene.buffers[5] = static_cast<uint8_t*>(allocBlock(1, 65536));
    for (int i = 0; i < 65536; ++i)
        scene.buffers[5][i] = uint8_t(((i >> 8) + (i & 255)) / 2);
    scene.font = new BitmapFont;
    scene.font->glyphWidth = 8;
    scene.font->glyphHeight = 8;
    scene.font->glyphs = static_cast<uint8_t*>(allocBlock(kGlyphCount * 64, 1));
    std::memset(scene.font->glyphs, 1, kGlyphCount * 64);
    buildRowOffsets(320, 200);
    scene.bindLayers();
    scene.start();
    float t = 800.0f;
    for (auto _ : state) {
        ShowClock = t;
        t = t < 899.0f ? t + 0.1f : 800.0f;
        scene.drawFrame();
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    destroy(scene);
    ScreenBuffer8 = saved;
}
BENCHMARK(GrupNameFrame);

// Catedral's glow pass over a room 40..400 units deep, the eight lamps of a pulse's peak
// floating in front of the camera: many pixels within reach of several lamps.
template <auto pass> void CatedralGlow(benchmark::State& state) {
    GlowData glow;
    glow.buildRays(312.5f, 195.3125f);
    glow.buildFalloff();
    glow.table.assign(65536, 0);
    std::vector<uint8_t> frame = texture(kGlowPixels), out(kGlowPixels);
    std::vector<float> depth(kGlowPixels);
    for (int p = 0; p < kGlowPixels; ++p)
        depth[size_t(p)] = 65536.0f / (40.0f + float(p % 320 + p / 320));
    CameraLight lights[kCatedralLights];
    for (int k = 0; k < kCatedralLights; ++k)
        lights[k] = {float(k * 30 - 105), float(k % 3 * 20 - 20), float(60 + 25 * k),
                     1.0f / (k % 2 ? 3.0f : 4.0f)};
    for (auto _ : state) {
        pass(glow, lights, frame.data(), depth.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
void fastGlow(const GlowData& glow, const CameraLight lights[kCatedralLights], const uint8_t* frame,
              const float* depth, uint8_t* out) {
    applyLightGlow(glow, lights, frame, depth, out);
}
BENCHMARK(CatedralGlow<fastGlow>)->Name("CatedralGlow");
BENCHMARK(CatedralGlow<applyLightGlowPlain>)->Name("CatedralGlowPlain");

} // namespace
