// The gentle mode's limiter: a strobe is limited until the flash check passes it, and a
// picture that does not flash is presented as it is, byte for byte.
#include "core/gentle.h"

#include "flashcheck/flash_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kW = 640, kH = 480, kFps = 60;

// Runs `seconds` of frames made by `paint` through a limiter and the flash check, before and
// after; counts the frames it changed.
struct Outcome {
    int failingBefore = 0, failingAfter = 0;
    int framesChanged = 0;
};

Outcome limit(const std::function<void(int frame, std::vector<uint32_t>&)>& paint, double seconds) {
    GentleLimiter limiter;
    flashcheck::FlashCheck before, after;
    std::vector<uint32_t> frame(size_t(kW) * kH), original;
    std::string error;
    Outcome outcome;
    for (int k = 0; k < int(seconds * kFps); ++k) {
        paint(k, frame);
        original = frame;
        limiter.apply(frame.data(), kW, kH, uint32_t(k * 1000 / kFps));
        outcome.framesChanged += frame != original;
        EXPECT_TRUE(before.addFrame(original.data(), kW, kH, double(k) / kFps, error));
        EXPECT_TRUE(after.addFrame(frame.data(), kW, kH, double(k) / kFps, error));
    }
    outcome.failingBefore = before.failingSeconds();
    outcome.failingAfter = after.failingSeconds();
    EXPECT_EQ(limiter.framesBlended + limiter.framesHeld, outcome.framesChanged);
    return outcome;
}

uint32_t noise(uint32_t seed) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed & 0xFFFFFF;
}

} // namespace

TEST(GentleMode, LimitsAStrobeUntilTheCheckPassesIt) {
    const struct {
        const char* what;
        std::function<void(int, std::vector<uint32_t>&)> paint;
    } strobes[] = {
        {"black and white every frame",
         [](int k, std::vector<uint32_t>& f) { std::fill(f.begin(), f.end(), k % 2 ? 0xFFFFFF : 0); }},
        {"saturated red and black every third frame",
         [](int k, std::vector<uint32_t>& f) { std::fill(f.begin(), f.end(), (k / 3) % 2 ? 0xFF0000 : 0); }},
        // Half the picture strobes over a detailed picture; the other half is still.
        // A block of 3x3 regions (a quarter of a 10-degree field) strobes over a still picture.
        {"a 3x3-region block strobes",
         [](int k, std::vector<uint32_t>& f) {
             for (int y = 0; y < kH; ++y)
                 for (int x = 0; x < kW; ++x)
                     f[size_t(y * kW + x)] = x < 120 && y < 120 ? (k % 2 ? 0xFFFFFF : 0)
                                                                : 0x404040;
         }},
        {"the left half alternates two detailed pictures",
         [](int k, std::vector<uint32_t>& f) {
             for (int y = 0; y < kH; ++y)
                 for (int x = 0; x < kW; ++x)
                     f[size_t(y * kW + x)] = x < kW / 2 && k % 2
                                                 ? noise(uint32_t(y * kW + x + 1)) | 0xC0C0C0
                                                 : noise(uint32_t(y * kW + x + 7)) & 0x3F3F3F;
         }},
    };
    for (const auto& s : strobes) {
        const Outcome o = limit(s.paint, 3.0);
        EXPECT_EQ(o.failingBefore, 3) << s.what;
        EXPECT_EQ(o.failingAfter, 0) << s.what;
        EXPECT_GT(o.framesChanged, 0) << s.what;
    }
}

TEST(GentleMode, PresentsWhatDoesNotFlashUnchanged) {
    const struct {
        const char* what;
        std::function<void(int, std::vector<uint32_t>&)> paint;
    } calm[] = {
        {"a still detailed picture",
         [](int, std::vector<uint32_t>& f) {
             for (size_t i = 0; i < f.size(); ++i)
                 f[i] = noise(uint32_t(i + 1));
         }},
        // A fade in from black over half a second, then out: single transitions.
        {"a fade in and out",
         [](int k, std::vector<uint32_t>& f) {
             const int level = std::clamp(k < 60 ? k * 8 : 255 - (k - 60) * 8, 0, 255);
             for (size_t i = 0; i < f.size(); ++i)
                 f[i] = (noise(uint32_t(i + 1)) & 0xFF) * uint32_t(level) / 255 * 0x010101u;
         }},
        // A strobe over 2x2 regions: too small an area to be a hazard.
        {"a 2x2-region block strobes",
         [](int k, std::vector<uint32_t>& f) {
             for (int y = 0; y < kH; ++y)
                 for (int x = 0; x < kW; ++x)
                     f[size_t(y * kW + x)] = x < 80 && y < 80 ? (k % 2 ? 0xFFFFFF : 0) : 0x404040;
         }},
        // Two flashes in a second: within what the guidelines allow.
        {"two flashes a second",
         [](int k, std::vector<uint32_t>& f) {
             std::fill(f.begin(), f.end(), (k / 15) % 2 ? 0xFFFFFF : 0x000000);
         }},
    };
    for (const auto& c : calm) {
        const Outcome o = limit(c.paint, 3.0);
        EXPECT_EQ(o.failingBefore, 0) << c.what;
        EXPECT_EQ(o.framesChanged, 0) << c.what;
    }
}

// Two detailed pictures alternate over the whole screen; on the left they differ in luminance
// by far more than on the right, so region by region they would be limited differently. Each
// presented frame is one picture throughout: the new frame, the last one presented, or the new
// frame laid over it at a quarter ((3 old + new) / 4 in each component), never a patchwork.
TEST(GentleMode, AStrobeIsLimitedAsAWholeNeverAsAPatchwork) {
    const auto paint = [](int k, std::vector<uint32_t>& f) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t n = noise(uint32_t(y * kW + x + 1 + (k % 2) * 7919));
                const bool bright = k % 2 == 1;
                f[size_t(y * kW + x)] = x < kW / 2 ? (bright ? n | 0xC0C0C0 : n & 0x3F3F3F)
                                                   : (bright ? (n & 0x1F1F1F) | 0x606060
                                                             : (n & 0x1F1F1F) | 0x505050);
            }
    };
    const auto blend = [](uint32_t old, uint32_t now) {
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8)
            out |= ((3 * (old >> shift & 0xFF) + (now >> shift & 0xFF)) / 4) << shift;
        return out;
    };
    GentleLimiter limiter;
    std::vector<uint32_t> frame(size_t(kW) * kH), input, presented;
    int blended = 0;
    for (int k = 0; k < 3 * kFps; ++k) {
        paint(k, frame);
        input = frame;
        limiter.apply(frame.data(), kW, kH, uint32_t(k * 1000 / kFps));
        if (k > 0 && frame != input) {
            bool allHeld = true, allBlended = true;
            for (size_t i = 0; i < frame.size(); ++i) {
                allHeld = allHeld && frame[i] == presented[i];
                allBlended = allBlended && frame[i] == blend(presented[i], input[i]);
            }
            ASSERT_TRUE(allHeld || allBlended) << "frame " << k << " mixes pictures";
            blended += allBlended && !allHeld;
        }
        presented = frame;
    }
    EXPECT_GT(blended, 0);
    EXPECT_EQ(limiter.framesBlended, blended);
}

// Measuring the 8-bit screen a frame was made from is measureRow's fast twin: over a strobe
// that is softened and held, at the ways a screen becomes a frame (doubled into rows 40..439
// of 640x480, one to one, and a width whose regions hold an odd number of samples), the frames
// presented are the same to the byte.
TEST(GentleMode, MeasuringTheScreenGivesWhatMeasuringTheFrameGives) {
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = noise(i + 1) | (i & 1 ? 0xC0C0C0 : 0); // odd entries bright
    const struct {
        int frameWidth, frameHeight, width, height, scale, top;
    } layouts[] = {{640, 480, 320, 200, 2, 40}, {640, 480, 640, 480, 1, 0},
                   {330, 200, 330, 200, 1, 0}};
    for (const auto& l : layouts) {
        GentleLimiter fromFrame, fromScreen;
        std::vector<uint8_t> screen(size_t(l.width) * l.height);
        std::vector<uint32_t> a(size_t(l.frameWidth) * l.frameHeight, 0), b;
        for (int k = 0; k < kFps; ++k) {
            for (size_t i = 0; i < screen.size(); ++i) // odd frames strobe bright
                screen[i] = uint8_t((noise(uint32_t(i + 3 * k + 1)) & 0xFE) | (k & 1));
            for (int y = 0; y < l.height * l.scale; ++y)
                for (int x = 0; x < l.frameWidth; ++x)
                    a[size_t((l.top + y) * l.frameWidth + x)] =
                        palette[screen[size_t(y / l.scale * l.width + x / l.scale)]];
            b = a;
            // The rows around the picture are left as the limiter presented them.
            const IndexedSource source{screen.data(), l.width, l.height, l.scale, l.top,
                                       palette.data(), true};
            fromFrame.apply(a.data(), l.frameWidth, l.frameHeight, uint32_t(k * 1000 / kFps));
            fromScreen.apply(b.data(), l.frameWidth, l.frameHeight, uint32_t(k * 1000 / kFps),
                             &source);
            ASSERT_EQ(a, b) << "frame " << k << " of " << l.frameWidth << " wide";
            for (int region = 0; region < GentleLimiter::kGridWidth * GentleLimiter::kGridHeight;
                 ++region)
                ASSERT_EQ(fromScreen.regionSums(region), fromFrame.regionSums(region))
                    << "region " << region << " of frame " << k << " of " << l.frameWidth
                    << " wide";
        }
        EXPECT_GT(fromFrame.framesBlended + fromFrame.framesHeld, 0);
        EXPECT_EQ(fromScreen.framesBlended, fromFrame.framesBlended);
        EXPECT_EQ(fromScreen.framesHeld, fromFrame.framesHeld);
    }
}
