#pragma once
// Helpers for the asset tests: temporary files, hand-made GIF bytes and an LZW code packer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A path in the test's temporary directory, unique per process.
inline std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + "velmora_" + std::to_string(getpid()) + "_" + name;
}

inline void writeBytes(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Packs codes least-significant bit first, each with its own width.
struct CodePacker {
    Bytes bytes;
    uint32_t bits = 0;
    int pending = 0;

    void put(int code, int width) {
        bits |= uint32_t(code) << pending;
        pending += width;
        while (pending >= 8) {
            bytes.push_back(uint8_t(bits));
            bits >>= 8;
            pending -= 8;
        }
    }
    Bytes finish() {
        if (pending > 0) bytes.push_back(uint8_t(bits));
        pending = 0;
        bits = 0;
        return bytes;
    }
};

// Splits a code stream into sub-blocks of at most `blockSize` bytes; `terminate` adds the
// zero-length block that ends the data.
inline Bytes subBlocks(const Bytes& codes, bool terminate = true, size_t blockSize = 255) {
    Bytes out;
    for (size_t i = 0; i < codes.size(); i += blockSize) {
        size_t n = std::min(blockSize, codes.size() - i);
        out.push_back(uint8_t(n));
        out.insert(out.end(), codes.begin() + long(i), codes.begin() + long(i + n));
    }
    if (terminate) out.push_back(0);
    return out;
}

// A GIF as the show's files are laid out: header, screen descriptor, global table of
// 2 << (packed & 7) entries, image descriptor, minimum code size and the given image data.
inline Bytes gifBytes(const char* version, uint8_t packed, const Bytes& table, int width,
                      int height, int minCodeSize, const Bytes& imageData) {
    Bytes b(version, version + 6);
    Bytes screen = {
        uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8), packed, 0, 0};
    b.insert(b.end(), screen.begin(), screen.end());
    b.insert(b.end(), table.begin(), table.end());
    Bytes image = {0x2C,
                   0,
                   0,
                   0,
                   0,
                   uint8_t(width),
                   uint8_t(width >> 8),
                   uint8_t(height),
                   uint8_t(height >> 8),
                   0,
                   uint8_t(minCodeSize)};
    b.insert(b.end(), image.begin(), image.end());
    b.insert(b.end(), imageData.begin(), imageData.end());
    b.push_back(0x3B);
    return b;
}
