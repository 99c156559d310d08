// The viewer's volume on the mixed sound: the level's curve and the ramp that applies it.
#include "platform/volume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Equal steps of the level give about equal steps of loudness: the gain is the level cubed.
TEST(Volume, GainOfALevel) {
    const struct {
        int percent;
        double gain;
    } cases[] = {{100, 1.0}, {50, 0.125}, {10, 0.001}, {0, 0.0}, {90, 0.729},
                 {-10, 0.0}, {130, 1.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(volumeGain(c.percent), c.gain, 1e-6) << c.percent;
    EXPECT_NEAR(20.0 * std::log10(volumeGain(50)), -18.06, 0.01);
}

// A change moves evenly across one block and reaches its new gain at the block's last frame;
// both channels get the same gain, each product rounded to nearest.
TEST(Volume, ScaleBlockRampsAcrossTheBlock) {
    const std::vector<int16_t> in = {1000, -1000, 32767, -32768, 333, 7, -20001, 20001};
    std::vector<int16_t> out = in;
    scaleBlock(out.data(), 4, 1.0f, 0.125f);
    for (size_t i = 0; i < 4; ++i) {
        const double gain = 1.0 + (0.125 - 1.0) * double(i + 1) / 4.0;
        for (size_t c = 0; c < 2; ++c)
            EXPECT_EQ(out[2 * i + c], int16_t(std::lround(in[2 * i + c] * gain))) << i << c;
    }
    EXPECT_EQ(out[6], -2500); // -20001 / 8 = -2500.125

    std::vector<int16_t> same = in;
    scaleBlock(same.data(), 4, 1.0f, 1.0f);
    EXPECT_EQ(same, in);
    std::vector<int16_t> silent = in;
    scaleBlock(silent.data(), 4, 0.0f, 0.0f);
    EXPECT_EQ(silent, std::vector<int16_t>(8, 0));
}

} // namespace
