/*
 * Drives a counting scene through step on a headless display, checking each run state in turn. The
 * first step only sets the start palette and presents. The second resets the clock and starts the
 * scene, and later steps set the scene's palette and draw only when the clock moved. Setup makes a
 * zero-filled frame, and destroy frees the frame and palette and still calls release.
 */
#include "core/scene.h"

#include "assets/files.h"
#include "assets/palette.h"
#include "platform/ticks.h"
#include "support/empty_archive.h"
#include "support/headless.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class StepTest : public ::testing::Test {
  protected:
    // Every test here runs against the empty archive from the test support.
    void SetUp() override { useEmptyArchive(); }
};

struct CountingScene : Scene {
    void start() override { ++starts; }
    void drawFrame() override {
        ++draws;
        // Writing the draw count into pixel 0 makes each draw change the screen.
        ScreenBuffer8[0] = uint8_t(draws);
    }
    int starts = 0, draws = 0;
};

TEST_F(StepTest, FirstStepOnlySetsTheStartPaletteAndPresents) {
    for (int mode : {0, 1}) {
        HeadlessDisplay display(320, 200);
        CountingScene scene;
        setup(scene, "Test.dat", 320, 200, 0, mode);
        display.screen[0] = 9;
        setPaletteEntry(9, 1, 2, 3);
        step(scene, 1.0f, true);
        EXPECT_EQ(scene.runState, 1);
        EXPECT_EQ(scene.starts + scene.draws, 0);
        // The last setup argument picks the start palette: mode 0 turns entry 9 white (63 shifted
        // to 252 per channel), mode 1 black.
        EXPECT_EQ(DisplayPalette[9], mode ? 0u : 0x00FCFCFCu);
        EXPECT_EQ(display.frame[0], DisplayPalette[9]); // presented as it was
        EXPECT_EQ(RowOffsets.rows, 200);
        destroy(scene);
    }
}

// The frame is made when the show loads, written whole, so no timed step faults its pages in;
// the scene's start finds it in place.
TEST_F(StepTest, SetupMakesTheSceneFrameZeroFilled) {
    HeadlessDisplay display(320, 200);
    CountingScene scene;
    setup(scene, "Test.dat", 320, 202, 0, 1);
    ASSERT_NE(scene.buffers[0], nullptr);
    const uint8_t* const frame = scene.buffers[0];
    // The whole 320 x 202 frame given to setup is checked, not just the displayed 320 x 200.
    for (int i = 0; i < 320 * 202; ++i)
        ASSERT_EQ(frame[i], 0) << i;
    step(scene, 1.0f, true);
    step(scene, 1.0f, true);
    // The later steps, including the one that starts the scene, keep the frame made at setup.
    EXPECT_EQ(scene.buffers[0], frame);
    destroy(scene);
}

TEST_F(StepTest, SecondStepResetsTheClockAndStartsTheScene) {
    HeadlessDisplay display(320, 200);
    CountingScene scene;
    setup(scene, "Test.dat", 320, 202, 0, 1);
    scene.palette = static_cast<uint8_t*>(allocBlock(1, 768));
    std::memset(scene.palette, 40, 768);
    // Entry 7 is the only colour darker than 40, and the test expects step to pick it as
    // blackIndex.
    scene.palette[3 * 7] = scene.palette[3 * 7 + 1] = scene.palette[3 * 7 + 2] = 1;
    ShowClock = 55.0f;
    step(scene, 1.0f, true);
    step(scene, 2.2f, true);
    EXPECT_EQ(scene.runState, 2);
    EXPECT_EQ(ShowClock, 0.0f);
    EXPECT_EQ(speedFactor, 2.2f);
    EXPECT_EQ(clockOrigin, tickCount() - 17); // the presentation after the reset moved time on
    EXPECT_EQ(scene.blackIndex, 7);
    ASSERT_NE(scene.buffers[0], nullptr);
    EXPECT_EQ(scene.starts, 1);
    EXPECT_EQ(scene.draws, 1);
    // The third step sets the scene's palette and draws again.
    step(scene, 1.0f, true);
    // Each 6-bit channel of 40 is shifted left by 2 into its byte, giving 160 for red, green and
    // blue.
    EXPECT_EQ(DisplayPalette[0], (40u << 18) | (40u << 10) | (40u << 2));
    EXPECT_EQ(scene.draws, 2);
    EXPECT_EQ(scene.runState, 3);
    destroy(scene);
    // Destroy frees the palette the test allocated and nulls the pointer.
    EXPECT_EQ(scene.palette, nullptr);
    EXPECT_EQ(scene.buffers[0], nullptr);
}

TEST_F(StepTest, RunningSceneDrawsOnlyWhenTheClockMoved) {
    HeadlessDisplay display(320, 200);
    CountingScene scene;
    setup(scene, "Test.dat", 320, 200, 0, 1);
    for (int i = 0; i < 3; ++i)
        step(scene, 1.0f, false);
    // The first step only presents, so three steps give two draws, at the second and third steps.
    ASSERT_EQ(scene.draws, 2);
    ShowClock = 3.0f;
    step(scene, 1.0f, false);
    EXPECT_EQ(scene.draws, 3);
    step(scene, 1.0f, false); // no timer runs here: the clock has not moved
    EXPECT_EQ(scene.draws, 3);
    EXPECT_EQ(lastDrawnClock, 3.0f);
    destroy(scene);
}

TEST_F(StepTest, NonzeroTimeStepAdvancesTheClockEveryStep) {
    HeadlessDisplay display(320, 200);
    CountingScene scene;
    // A time step of 2 makes each step after the reset add 2 x speed, here 2 x 0.45 = 0.9.
    setup(scene, "Test.dat", 320, 200, 2, 1);
    step(scene, 0.0f, false);
    step(scene, 0.45f, false); // reset, then the first advance
    EXPECT_EQ(ShowClock, 2.0f * 0.45f);
    step(scene, 0.0f, false); // the speed is taken only at the reset
    step(scene, 0.0f, false);
    // The grouping follows the order of the float additions, so the comparison can be exact.
    EXPECT_EQ(ShowClock, ((0.9f + 0.9f) + 0.9f));
    EXPECT_EQ(scene.draws, 3);
    destroy(scene);
}

struct ReleaseScene : Scene {
    void release() override { released = true; }
    bool released = false;
};

TEST_F(StepTest, SceneThatNeverLoadedFreesNothingAndStillReleases) {
    ReleaseScene scene;
    setup(scene, "Test.dat", 320, 200, 0, 1);
    // No step ran, yet destroy still calls the scene's release.
    destroy(scene);
    EXPECT_TRUE(scene.released);
}

} // namespace
