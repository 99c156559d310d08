#include "core/clock.h"

#include "core/cast.h"
#include "core/scene.h"
#include "platform/ticks.h"
#include "support/headless.h"

#include <gtest/gtest.h>

namespace {

TEST(ClockTick, FramesFromTicksInSinglePrecisionScaledBySpeed) {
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

TEST(ClockTick, ClosingPartTickFlags) {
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
    sceneIndex = 0;
}

void resetFields() {
    for (Scene* s : showCast().scenes)
        s->finished = 0;
    catedral.syncEvent = 0;
    sala.syncFlag = 0;
    spiral.syncFlag = 0;
    anim1.syncMode = 0;
    group.syncMode = 0;
    lletres.syncFlagA = 0;
    lletres.syncFlagB = 0;
}

// What one event does to the running scene: the field it writes and the value it leaves.
TEST(OnSync, DispatchTable) {
    struct Case {
        int scene;
        uint32_t event;
        const char* field;
        int value;
    } cases[] = {
        {0, 153, "finished", 1},      {0, 152, "none", 0},
        {1, 7, "syncEvent", 7},       {1, 153, "syncEvent", 153},
        {2, 1, "sala.syncFlag", 1},   {2, 2, "none", 0},
        {3, 5, "spiral.syncFlag", 1}, {3, 153, "finished", 1},
        {3, 152, "none", 0},          {4, 153, "finished", 1},
        {5, 153, "none", 0},          {5, 152, "none", 0},
        {6, 1, "anim1.syncMode", 1},  {6, 144, "anim1.syncMode", 66},
        {6, 152, "finished", 1},      {6, 153, "none", 0},
        {7, 1, "group.syncMode", 1},  {7, 2, "group.syncMode", 2},
        {7, 3, "group.syncMode", 4},  {7, 153, "finished", 1},
        {8, 152, "finished", 1},      {8, 153, "none", 0},
        {9, 153, "finished", 1},      {10, 1, "lletres", 1},
        {10, 153, "finished", 1},     {11, 153, "finished", 1},
        {11, 152, "none", 0},         {12, 153, "none", 0},
        {13, 153, "none", 0},
    };
    for (const Case& c : cases) {
        resetFields();
        sceneIndex = c.scene;
        onSync(c.event);
        int finishedCount = 0;
        for (Scene* s : showCast().scenes)
            finishedCount += s->finished.load();
        std::string field = c.field;
        SCOPED_TRACE(std::to_string(c.scene) + " event " + std::to_string(c.event));
        EXPECT_EQ(finishedCount, field == "finished" ? 1 : 0);
        if (field == "finished") {
            EXPECT_EQ(showCast().scenes[size_t(c.scene)]->finished.load(), 1);
        }
        EXPECT_EQ(catedral.syncEvent.load(), field == "syncEvent" ? c.value : 0);
        EXPECT_EQ(sala.syncFlag.load(), field == "sala.syncFlag" ? c.value : 0);
        EXPECT_EQ(spiral.syncFlag.load(), field == "spiral.syncFlag" ? c.value : 0);
        EXPECT_EQ(anim1.syncMode.load(), field == "anim1.syncMode" ? c.value : 0);
        EXPECT_EQ(group.syncMode.load(), field == "group.syncMode" ? c.value : 0);
        EXPECT_EQ(lletres.syncFlagA.load(), field == "lletres" ? 1 : 0);
        EXPECT_EQ(lletres.syncFlagB.load(), field == "lletres" ? 1 : 0);
    }
    resetFields();
    sceneIndex = 0;
}

} // namespace
