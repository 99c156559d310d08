/*
 * Points the global rasterState at test-owned buffers so rasterizers draw into vectors the tests
 * can inspect. RasterFixture binds fresh buffers with bind, fills the texture and blend table with
 * known patterns, and reads results back through coverage, count and touched. GuardedTarget places
 * a target between margins of sentinel values and redirects rasterState only for the length of one
 * draw. TwinTargets draws the same vertices into two guarded targets with two rasterizers and
 * compares them in full.
 */
#pragma once
// Buffers for the rasterizer tests: a fixture that binds small colour and depth buffers, a
// texture and a blend table, and restores the global raster state afterwards.
#include "render/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

class RasterFixture : public ::testing::Test {
  protected:
    // Copied when the fixture is constructed, before any bind changes the state.
    RasterState saved = rasterState;
    std::vector<uint8_t> colour, texture = std::vector<uint8_t>(65536),
                                 table = std::vector<uint8_t>(65536);
    std::vector<float> depth;
    int width = 0, height = 0;

    void TearDown() override { rasterState = saved; }

    // Fresh zeroed buffers of w x h; depth 0 (everything in front passes); recip as bound.
    void bind(int w, int h) {
        width = w, height = h;
        colour.assign(size_t(w) * h, 0);
        depth.assign(size_t(w) * h, 0.0f);
        rasterState.colour = colour.data();
        rasterState.depth = depth.data();
        rasterState.width = w;
        rasterState.height = h;
        rasterState.currentTexture = texture.data();
        rasterState.blendTable = table.data();
        rasterState.currentColour = 1;
        // recip[k] is 65535 / k for k from 1 to 31; k = 0 would divide by zero, so it takes 65535.
        rasterState.recip[0] = 65535.0f;
        for (int k = 1; k < 32; ++k)
            rasterState.recip[k] = 65535.0f / float(k);
        // A texture set by an earlier test step survives rebinding; only an all-zero texture
        // becomes 1, so textured draws leave nonzero pixels.
        if (std::all_of(texture.begin(), texture.end(), [](uint8_t t) { return t == 0; }))
            fillTexture(1);
    }
    void fillTexture(uint8_t t) { std::fill(texture.begin(), texture.end(), t); }
    void columnTexture() {
        for (int i = 0; i < 65536; ++i)
            texture[i] = uint8_t(i & 255);
    }
    void incrementingTable() {
        // Index 0x0305 gives 6; a low byte of 255 wraps to 0.
        for (int i = 0; i < 65536; ++i)
            table[i] = uint8_t((i & 255) + 1);
    }
    void distinctTable() {
        // Row i >> 8, column i & 255: index 11 * 256 + 5 gives (77 + 15) & 255 = 92.
        for (int i = 0; i < 65536; ++i)
            table[i] = uint8_t(((i >> 8) * 7 + (i & 255) * 3) & 255);
    }
    std::string coverage(int y) const {
        std::string s;
        for (int x = 0; x < width; ++x)
            s += colour[size_t(y) * width + x] ? '#' : '.';
        return s;
    }
    int count(uint8_t value) const { return int(std::count(colour.begin(), colour.end(), value)); }
    // Only nonzero pixels count, so a pixel drawn with value 0 is not seen.
    int touched() const { return int(colour.size()) - count(0); }
};

// A w x h target inside a larger allocation whose margins must stay untouched.
struct GuardedTarget {
    static constexpr int kMargin = 64;
    int w, h;
    std::vector<uint8_t> colour;
    std::vector<float> depth;
    GuardedTarget(int width, int height)
        : w(width), h(height), colour(size_t(w) * h + 2 * kMargin, 0xEE),
          depth(size_t(w) * h + 2 * kMargin, -7.0f) {
        // The margins keep 0xEE and -7 while the w x h middle starts at zero.
        std::fill(colour.begin() + kMargin, colour.end() - kMargin, uint8_t(0));
        std::fill(depth.begin() + kMargin, depth.end() - kMargin, 0.0f);
    }
    void draw(Rasterizer r, const ScreenVertex* v) {
        // Restoring afterwards keeps the fixture's bound buffers in place for later draws.
        const RasterState keep = rasterState;
        rasterState.colour = colour.data() + kMargin;
        rasterState.depth = depth.data() + kMargin;
        rasterState.width = w;
        rasterState.height = h;
        r(v[0], v[1], v[2]);
        rasterState = keep;
    }
    bool guardsIntact() const {
        for (int i = 0; i < kMargin; ++i)
            if (colour[i] != 0xEE || colour[colour.size() - 1 - i] != 0xEE || depth[i] != -7.0f ||
                depth[depth.size() - 1 - i] != -7.0f)
                return false;
        return true;
    }
    uint8_t pixel(int x, int y) const { return colour[kMargin + size_t(y) * w + x]; }
};

// Two identical targets, one drawn by the fast member and one by its twin.
struct TwinTargets {
    GuardedTarget fast, plain;
    TwinTargets(int w, int h) : fast(w, h), plain(w, h) {}
    void draw(Rasterizer f, Rasterizer p, const ScreenVertex* v) {
        fast.draw(f, v);
        plain.draw(p, v);
    }
    void expectSame(const char* name) const {
        EXPECT_TRUE(fast.guardsIntact()) << name;
        // The comparison covers the margins as well as the target.
        EXPECT_TRUE(fast.colour == plain.colour) << name;
        EXPECT_TRUE(fast.depth == plain.depth) << name;
        size_t drawn = 0;
        for (uint8_t c : fast.colour)
            drawn += c != 0 && c != 0xEE;
        EXPECT_GT(drawn, fast.colour.size() / 4) << name;
    }
};
