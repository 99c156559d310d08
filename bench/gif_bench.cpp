// GIF decoding in bytes of pixels per second, beside a memcpy of the same number of bytes.
#include "assets/gif.h"
#include "forge/common/picture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace forge;

namespace {

// A 640x480 picture: smooth bands with some noise, like the show's textures (arg 0), or pure
// noise, the worst case for LZW (arg 1).
Picture makePicture(int kind) {
    Picture picture(640, 480);
    std::mt19937 random(1);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.at(x, y) = kind == 0 ? uint8_t((x / 8 + y / 4 + (random() % 4 == 0)) % 256)
                                         : uint8_t(random());
    return picture;
}

// The image data of a GIF written by the forge: after the 13 + 768 header bytes and the
// 10-byte image descriptor comes the minimum code size, then the sub-blocks.
struct EncodedPicture {
    std::vector<uint8_t> data;
    int minCodeSize = 8;
    uint32_t size = 0;
    std::string path;
};

EncodedPicture encode(int kind) {
    EncodedPicture e;
    Picture picture = makePicture(kind);
    e.size = uint32_t(picture.pixels.size());
    e.path = "/tmp/velmora_bench_" + std::to_string(kind) + ".gif";
    writeGif(e.path, picture);
    FILE* f = std::fopen(e.path.c_str(), "rb");
    std::vector<uint8_t> bytes(1 << 22);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    e.minCodeSize = bytes[13 + 768 + 10];
    e.data.assign(bytes.begin() + 13 + 768 + 11, bytes.end());
    return e;
}

void BM_DecodeImageData(benchmark::State& state) {
    EncodedPicture e = encode(int(state.range(0)));
    std::vector<uint8_t> pixels(e.size);
    for (auto _ : state) {
        decodeImageData(e.data.data(), e.data.size(), e.minCodeSize, pixels.data(), e.size);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(e.size));
    std::remove(e.path.c_str());
}
BENCHMARK(BM_DecodeImageData)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_LoadGif(benchmark::State& state) {
    EncodedPicture e = encode(int(state.range(0)));
    for (auto _ : state) {
        BitMap* b = loadGif(e.path.c_str(), 0);
        benchmark::DoNotOptimize(b->pixels);
        freeBitMap(b);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(e.size));
    std::remove(e.path.c_str());
}
BENCHMARK(BM_LoadGif)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_MemcpyPicture(benchmark::State& state) {
    std::vector<uint8_t> from(640 * 480, 7), to(640 * 480);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(from.size()));
}
BENCHMARK(BM_MemcpyPicture)->Unit(benchmark::kMicrosecond);

} // namespace
