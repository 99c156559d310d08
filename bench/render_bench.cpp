// The 3D renderer at 320x200: each span rasterizer on a mix of triangle sizes, the flat fill on
// spans of 32 pixels and more, and whole frames of a textured torus of 11400 faces and of the
// forged cathedral (transform, cull, sort, depth clear, draw), beside a memset of one screen in the
// same run. Counters: ns_per_px and cycles_per_px (at the clock the benchmark reports), bytes per
// second.
#include "forge/preview/model_preview.h"
#include "forge/scenes/catedral.h"
#include "render/face_drawers.h"
#include "render/raster.h"
#include "render/render_list.h"
#include "render/render_target.h"

#include "iteration_clock.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

namespace {

constexpr int W = 320, H = 200;

// pixels: the pixels one iteration writes; clock: the iterations' timed parts.
void perPixel(benchmark::State& state, double pixels, const IterationClock& clock) {
    const double seconds = clock.perIteration() / pixels;
    state.counters["ns_per_px"] = seconds * 1e9;
    state.counters["cycles_per_px"] = seconds * benchmark::CPUInfo::Get().cycles_per_second;
    state.SetBytesProcessed(int64_t(state.iterations() * pixels));
}

struct Scene {
    std::vector<uint8_t> colour = std::vector<uint8_t>(W * H),
                         texture = std::vector<uint8_t>(65536), table = std::vector<uint8_t>(65536);
    std::vector<float> depth = std::vector<float>(W * H);
    RasterState saved = rasterState;
    Scene() {
        for (int i = 0; i < 65536; ++i) {
            texture[i] = uint8_t((i * 2654435761u) >> 24);
            table[i] = uint8_t((i >> 8) + (i & 255));
        }
        rasterState.colour = colour.data();
        rasterState.depth = depth.data();
        rasterState.width = W;
        rasterState.height = H;
        rasterState.currentTexture = texture.data();
        rasterState.blendTable = table.data();
        rasterState.currentColour = 77;
        rasterState.recip[0] = 65535.0f;
        for (int k = 1; k < 32; ++k)
            rasterState.recip[k] = 65535.0f / float(k);
    }
    ~Scene() { rasterState = saved; }
};

struct Triangle {
    ScreenVertex v[3];
};

// 60% small (3..12 px across), 30% medium (12..40), 10% large (40..120), inside the screen,
// about one texel per pixel, depths 20..500. With `large`, every triangle is 40..120 across:
// the per-pixel loops then outweigh the per-triangle and per-row set-up.
std::vector<Triangle> triangleMix(bool perspective, bool large, bool screen) {
    if (screen) { // the whole screen as two triangles ten times, each nearer: 320-pixel spans
        std::vector<Triangle> out;
        const float x[4] = {0, W, W, 0}, y[4] = {0, 0, H, H};
        for (int i = 0; i < 10; ++i) {
            ScreenVertex v[4];
            for (int k = 0; k < 4; ++k) {
                const float z = (1.0f + 0.1f * float(i)) / (50.0f + 100.0f * float(k));
                const float u = x[k] * 0.9f, t = y[k] * 1.1f;
                v[k] = perspective ? ScreenVertex{x[k], y[k], z, u * z, t * z}
                                   : ScreenVertex{x[k], y[k], z, u, t};
            }
            out.push_back({{v[0], v[1], v[2]}});
            out.push_back({{v[0], v[2], v[3]}});
        }
        return out;
    }
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Triangle> out;
    for (int i = 0; i < 2000; ++i) {
        const float r = large ? 1.0f : unit(rng);
        const float size = r < 0.6f   ? 3 + 9 * unit(rng)
                           : r < 0.9f ? 12 + 28 * unit(rng)
                                      : 40 + 80 * unit(rng);
        const float cx = size + (W - 2 * size) * unit(rng),
                    cy = std::min(size, 99.0f) + (H - 2 * std::min(size, 99.0f)) * unit(rng);
        Triangle t;
        for (int k = 0; k < 3; ++k) {
            const float a = 6.2831853f * (float(k) / 3.0f + 0.2f * unit(rng));
            const float x = cx + size * 0.5f * std::cos(a),
                        y = cy + std::min(size, 99.0f) * 0.5f * std::sin(a);
            const float z = 1.0f / (20.0f + 480.0f * unit(rng));
            const float u = x * 0.9f, v = y * 1.1f;
            t.v[k] =
                perspective ? ScreenVertex{x, y, z, u * z, v * z} : ScreenVertex{x, y, z, u, v};
        }
        out.push_back(t);
    }
    return out;
}

double coveredPixels(const std::vector<Triangle>& tris) {
    Scene s;
    double pixels = 0;
    rasterState.currentColour = 1;
    for (const Triangle& t : tris) {
        std::fill(s.colour.begin(), s.colour.end(), uint8_t(0));
        fillFlat(t.v[0], t.v[1], t.v[2]);
        for (uint8_t p : s.colour)
            pixels += p;
    }
    return pixels;
}

void Memset64000(benchmark::State& state) {
    std::vector<uint8_t> a(64000);
    for (auto _ : state) {
        std::memset(a.data(), state.iterations() & 255, 64000);
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(Memset64000);

void Raster(benchmark::State& state, Rasterizer r, bool perspective, bool depth, bool large,
            bool screen = false) {
    const std::vector<Triangle> tris = triangleMix(perspective, large, screen);
    const double pixels = coveredPixels(tris);
    Scene s;
    IterationClock clock{state};
    for (auto _ : state) {
        if (depth) std::fill(s.depth.begin(), s.depth.end(), 0.0f); // every pixel passes at first
        clock.time([&] {
            for (const Triangle& t : tris)
                r(t.v[0], t.v[1], t.v[2]);
            benchmark::ClobberMemory();
        });
    }
    perPixel(state, pixels, clock);
}
void RasterMix(benchmark::State& state, Rasterizer r, bool perspective, bool depth) {
    Raster(state, r, perspective, depth, false);
}
void RasterLarge(benchmark::State& state, Rasterizer r, bool perspective, bool depth) {
    Raster(state, r, perspective, depth, true);
}
void RasterScreen(benchmark::State& state, Rasterizer r, bool perspective, bool depth) {
    Raster(state, r, perspective, depth, false, true);
}
// Each member on one kind of triangles; the iterations time themselves (IterationClock).
#define RASTER_MEMBER(kind, name, ...) BENCHMARK_CAPTURE(kind, name, __VA_ARGS__)->UseManualTime()
#define RASTER_BENCHMARKS(kind)                                                                    \
    RASTER_MEMBER(kind, fillFlat_30, fillFlat, false, false);                                      \
    RASTER_MEMBER(kind, fillBlend_50, fillBlend, false, false);                                    \
    RASTER_MEMBER(kind, mapAffine_31, mapAffine, false, false);                                    \
    RASTER_MEMBER(kind, mapAffineDepth_41, mapAffineDepth, false, true);                           \
    RASTER_MEMBER(kind, mapAffineDepthBlend_61, mapAffineDepthBlend, false, true);                 \
    RASTER_MEMBER(kind, mapPerspective16_32, mapPerspective16, true, false);                       \
    RASTER_MEMBER(kind, mapPerspective16Depth_42, mapPerspective16Depth, true, true);              \
    RASTER_MEMBER(kind, mapPerspective16DepthBlend_62, mapPerspective16DepthBlend, true, true);    \
    RASTER_MEMBER(kind, mapPerspective8_34, mapPerspective8, true, false);                         \
    RASTER_MEMBER(kind, plainMapAffine_31, plain::mapAffine, false, false);                        \
    RASTER_MEMBER(kind, plainMapPerspective16Depth_42, plain::mapPerspective16Depth, true, true)
RASTER_BENCHMARKS(RasterMix);
RASTER_BENCHMARKS(RasterLarge);
RASTER_BENCHMARKS(RasterScreen);

// Rectangles 32..320 pixels wide and minRows..maxRows rows, each as two triangles: bytes per
// second against Memset64000 (a memset of the whole 320x200 screen the spans are drawn into).
void FlatFillRectangles(benchmark::State& state, unsigned seed, int count, float minRows,
                        float maxRows, Rasterizer fill = fillFlat) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Triangle> tris;
    for (int i = 0; i < count; ++i) {
        const float w = 32 + 288 * unit(rng), h = minRows + (maxRows - minRows) * unit(rng);
        const float x = (W - w) * unit(rng), y = (H - h) * unit(rng);
        const ScreenVertex a{x, y, 0, 0, 0}, b{x + w, y, 0, 0, 0}, c{x + w, y + h, 0, 0, 0},
            d{x, y + h, 0, 0, 0};
        tris.push_back({{a, b, c}});
        tris.push_back({{a, c, d}});
    }
    const double pixels = coveredPixels(tris);
    Scene s;
    IterationClock clock{state};
    for (auto _ : state)
        clock.time([&] {
            for (const Triangle& t : tris)
                fill(t.v[0], t.v[1], t.v[2]);
            benchmark::ClobberMemory();
        });
    perPixel(state, pixels, clock);
    state.SetLabel(fill == fillFlat && haveFillFlat64() ? "64-byte stores" : "16-byte stores");
}
// 2..40 rows. The diagonal cuts each row in two, so not every span is 32 pixels or more: 76% of
// the spans, holding 96% of the pixels, are; the shorter rest makes the figure a little lower
// than on long spans alone.
void FlatFillWideSpans(benchmark::State& state) {
    FlatFillRectangles(state, 3, 400, 2, 40);
}
BENCHMARK(FlatFillWideSpans)->UseManualTime();

// Tall rectangles (100..200 rows): the same fill with the triangle set-up spread over many rows,
// so the figure is mostly the spans' own rate.
void FlatFillTallSpans(benchmark::State& state) {
    FlatFillRectangles(state, 5, 40, 100, 200);
}
BENCHMARK(FlatFillTallSpans)->UseManualTime();

// The same two with the 16-byte stores, the form used where the processor lacks AVX-512.
void FlatFillWideSpans16(benchmark::State& state) {
    FlatFillRectangles(state, 3, 400, 2, 40, fillFlat16);
}
BENCHMARK(FlatFillWideSpans16)->UseManualTime();
void FlatFillTallSpans16(benchmark::State& state) {
    FlatFillRectangles(state, 5, 40, 100, 200, fillFlat16);
}
BENCHMARK(FlatFillTallSpans16)->UseManualTime();

// A torus of 114 x 50 quads (11400 faces), textured with mode 0x42 and culled, filling the
// screen: about half its faces face the camera.
void TorusFrame(benchmark::State& state) {
    constexpr int kRing = 114, kTube = 50;
    std::vector<Vertex> vertices;
    std::vector<Face> faces;
    std::vector<FaceMapping> mappings;
    for (int i = 0; i < kRing; ++i)
        for (int j = 0; j < kTube; ++j) {
            const float a = 6.2831853f * float(i) / kRing, b = 6.2831853f * float(j) / kTube;
            const float r = 100.0f + 40.0f * std::cos(b);
            vertices.push_back({r * std::cos(a), 40.0f * std::sin(b), r * std::sin(a)});
        }
    for (int i = 0; i < kRing; ++i)
        for (int j = 0; j < kTube; ++j) {
            auto at = [&](int di, int dj) {
                return uint16_t(((i + di) % kRing) * kTube + (j + dj) % kTube);
            };
            const float u0 = float(i * 16 % 256), v0 = float(j * 16 % 256);
            faces.push_back({at(0, 0), at(1, 0), at(1, 1)});
            mappings.push_back({{u0, u0 + 16, u0 + 16}, {v0, v0, v0 + 16}, 0});
            faces.push_back({at(0, 0), at(1, 1), at(0, 1)});
            mappings.push_back({{u0, u0 + 16, u0}, {v0, v0 + 16, v0 + 16}, 0});
        }
    Scene s;
    RenderList list;
    list.create(1500000, 15000, 15000);
    list.setFrustum(500.0f, 1.0f, 10000.0f);
    RenderTarget target;
    target.initTarget(312.5f, 195.3125f, 160, 100, W, H, 1.0f, 10000.0f, s.colour.data());
    target.allocDepth(W * H);
    target.addTexture(s.texture.data(), 256, 256, 264);
    target.bindTarget();
    const Matrix34 camera = lookAt({0, 150, -260}, {0, 0, 0}, 0);
    Vector3 box[2] = {{-140, -40, -140}, {140, 40, 140}};
    int32_t visible = 0;
    for (auto _ : state) {
        list.beginFrame();
        list.setCamera(camera);
        if (list.testBox(&box[0].x) == OutAll) continue;
        list.setFaceAttributes(reinterpret_cast<uintptr_t>(mappings.data()), sizeof(FaceMapping));
        list.addMesh(uint32_t(faces.size()), faces.data(), uint32_t(vertices.size()),
                     vertices.data(), attributeWord(ModePerspectiveDepth, CullKeepPositive));
        list.sortFaces(1);
        target.clearDepth(65536.0f / 10000.0f);
        target.renderFaces(list);
        visible = list.faceCount();
        benchmark::ClobberMemory();
    }
    state.counters["faces_drawn"] = visible;
    state.counters["frames_per_s"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    target.releaseTarget();
}
BENCHMARK(TorusFrame)->Unit(benchmark::kMicrosecond);

// The forged cathedral from its camera at frame 400, as the preview draws it: every mesh
// transformed, classified and culled, the depth buffer cleared, the list drawn (the cathedral
// does not sort).
void CatedralFrame(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "velmora-bench-3ds";
    std::filesystem::create_directories(dir);
    std::string error;
    if (!forge::forgeCatedral(dir.string(), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const RasterState saved = rasterState;
    forge::ModelView model;
    forge::loadModelView((dir / "catedral.3ds").string(), dir.string(), model);
    RenderList list;
    RenderTarget target;
    std::vector<uint8_t> colour(W * H);
    forge::setUpModelTarget(model, list, target, colour.data());
    int32_t drawn = 0;
    for (auto _ : state) {
        drawn = forge::drawModelFrame(model, 400, list, target);
        benchmark::ClobberMemory();
    }
    state.counters["faces_drawn"] = drawn;
    target.releaseTarget();
    rasterState = saved;
    std::filesystem::remove_all(dir);
}
BENCHMARK(CatedralFrame)->Unit(benchmark::kMicrosecond);

} // namespace
