// The grid texture mapper over a whole 320x200 frame: the tunnel's cylinder cast, the texture
// fill and the shade pass, as Tunnel3D draws each frame; goal at most 0.15 ms a frame on one
// core. Each step is also timed alone, beside a memcpy of one screen (64000 bytes).
#include "effects/common/grid_mapper.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> bytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> t(size);
    for (size_t i = 0; i < size; ++i) t[i] = uint8_t(((i + seed) * 2654435761u) >> 24);
    return t;
}

// A frame of the tunnel's flight: the eye off the axis, the texture sliding with the clock.
void castTunnel(MapGrid& grid, float t) {
    Matrix34 frame = identityMatrix();
    castCylinder(grid, {700.0f, -450.0f, 0.0f}, frame, 2500.0f, -1706.6666f * t, 1706.6666f * t,
                 -0.008f);
}

void MapGridMemcpy64000(benchmark::State& state) {
    std::vector<uint8_t> a(64000, 1), b(64000);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), 64000);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MapGridMemcpy64000);

void MapGridCastCylinder(benchmark::State& state) {
    static MapGrid grid;
    float t = 0;
    for (auto _ : state) {
        castTunnel(grid, t += 1.0f);
        benchmark::DoNotOptimize(grid.nodes);
    }
}
BENCHMARK(MapGridCastCylinder);

void MapGridMapTexture(benchmark::State& state) {
    static MapGrid grid;
    castTunnel(grid, 37.0f);
    const auto texture = bytes(65536, 1);
    std::vector<uint8_t> out(64000);
    for (auto _ : state) {
        mapTexture(grid, texture.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MapGridMapTexture);

void MapGridShadeWithTable(benchmark::State& state) {
    static MapGrid grid;
    castTunnel(grid, 37.0f);
    const auto table = bytes(65536, 2);
    auto out = bytes(64000, 3);
    for (auto _ : state) {
        shadeWithTable(grid, table.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MapGridShadeWithTable);

// The whole frame: cast + fill + shade.
void MapGridFullFrame(benchmark::State& state) {
    static MapGrid grid;
    const auto texture = bytes(65536, 1), table = bytes(65536, 2);
    std::vector<uint8_t> out(64000);
    float t = 0;
    for (auto _ : state) {
        castTunnel(grid, t += 1.0f);
        mapTexture(grid, texture.data(), out.data());
        shadeWithTable(grid, table.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MapGridFullFrame);

} // namespace
