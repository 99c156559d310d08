#include "core/clock.h"

#include "core/scene.h"
#include "platform/ticks.h"
#include "support/headless.h"

#include <gtest/gtest.h>

namespace {

// The clock's globals as a fresh show has them, put back after each test.
class ClockTick : public ::testing::Test {
  protected:
    void TearDown() override {
        sceneIndex = 0;
        ShowClock = 0.0f;
        clockOrigin = 0;
        speedFactor = 1.0f;
        fadeTick = 0;
        lineTick = 0;
    }
};

TEST_F(ClockTick, FramesFromTicksInSinglePrecisionScaledBySpeed) {
    HeadlessDisplay display(320, 200);
    sceneIndex = 0;
    for (int i = 0; i < 60; ++i)
        presentFrame(FrameBuffer32); // virtual time 1000 ms
    clockOrigin = 0;
    speedFactor = 1.0f;
    clockTick();
    EXPECT_EQ(ShowClock, 1000.0f * 0.06968641f);
    speedFactor = 2.2f;
    clockTick();
    EXPECT_EQ(ShowClock, 1000.0f * 0.06968641f * 2.2f);
    // The difference is unsigned: an origin just before the counter wrapped still works.
    clockOrigin = 0xFFFFFFFFu - 99; // 100 ms before 0
    speedFactor = 1.0f;
    clockTick();
    EXPECT_EQ(ShowClock, 1100.0f * 0.06968641f);
}

TEST_F(ClockTick, ClosingPartTickFlags) {
    HeadlessDisplay display(320, 200);
    speedFactor = 1.0f;
    struct Case {
        uint32_t ms;
        int fade, line;
    } cases[] = {
        {0, 1, 1},    // frame 0 sets both
        {115, 1, 0},  // 8.01 frames: multiple of 8
        {100, 0, 0},  // 6.97 frames
        {646, 0, 1},  // 45.01 frames
        {5167, 1, 1}, // 360.06 frames
    };
    const uint32_t now = tickCount();
    for (const Case& c : cases) {
        sceneIndex = 13;
        fadeTick = 0;
        lineTick = 0;
        clockOrigin = now - c.ms;
        clockTick();
        EXPECT_EQ(fadeTick.load(), c.fade) << c.ms;
        EXPECT_EQ(lineTick.load(), c.line) << c.ms;
        sceneIndex = 12; // the scenes never set them
        fadeTick = 0;
        lineTick = 0;
        clockTick();
        EXPECT_EQ(fadeTick.load() + lineTick.load(), 0);
    }
}

} // namespace
