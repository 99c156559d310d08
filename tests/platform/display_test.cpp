#include "platform/display.h"

#include "assets/png_writer.h"
#include "platform/ticks.h"
#include "support/headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

int timerRuns = 0;
void countTimer() {
    ++timerRuns;
}

TEST(HeadlessDisplay, SixtyPresentationsAreOneSecondAndTheTimerRunsBetweenFrames) {
    HeadlessDisplay display(320, 200);
    timerRuns = 0;
    startDisplayTimer(10, countTimer);
    const uint32_t t0 = tickCount();
    for (int i = 0; i < 60; ++i)
        presentFrame(FrameBuffer32);
    EXPECT_EQ(tickCount() - t0, 1000u);
    // Frames are 16 or 17 ms apart: one timer run per frame after the first.
    EXPECT_EQ(timerRuns, 59);
    stopDisplayTimer();
}

TEST(HeadlessDisplay, QuitAfterSetsTheFlagOnceItsTimeHasPassed) {
    DisplayConfig config;
    config.quitAfterMs = 100;
    HeadlessDisplay display(320, 200, config);
    armQuitAfter();
    int presentations = 0;
    while (!quitRequested && presentations < 100) {
        presentFrame(FrameBuffer32);
        ++presentations;
    }
    // Checked before each frame: the frame at 100 ms (the 7th) sees it.
    EXPECT_EQ(presentations, 7);
}

int framesKept = 0;
bool countFrame(const std::string&, const uint32_t*, int, int) {
    ++framesKept;
    return true;
}

// A minimised window: appActive 0 until the test makes it 1 again.
class InactiveDisplay : public ::testing::Test {
  protected:
    void SetUp() override { framesKept = 0; }
    void TearDown() override {
        stopDisplayTimer();
        configureDisplay(DisplayConfig{}); // no writer left behind for later presentations
        appActive = savedActive;
    }
    int32_t savedActive = appActive;
};

// While inactive a presentation shows and writes nothing and lets no virtual time pass, but the
// timer and the --quit-after count still run between frames.
TEST_F(InactiveDisplay, PresentsNothingButRunsTheTimerAndTheQuitCount) {
    DisplayConfig config;
    config.framesDir = "counted only";
    config.writeFrame = countFrame;
    config.quitAfterMs = 30;
    HeadlessDisplay display(320, 200, config);
    timerRuns = 0;
    startDisplayTimer(10, countTimer);
    armQuitAfter();
    appActive = 0;
    const uint32_t t0 = tickCount();
    for (int i = 0; i < 5; ++i)
        presentFrame(FrameBuffer32);
    EXPECT_EQ(tickCount(), t0);
    EXPECT_EQ(framesKept, 0);
    EXPECT_EQ(framesWritten(), 0);
    EXPECT_EQ(timerRuns, 0);

    advanceVirtualTime(10); // time passes elsewhere (the music, the real clock)
    presentFrame(FrameBuffer32);
    EXPECT_EQ(timerRuns, 1);
    EXPECT_EQ(quitRequested, 0);
    advanceVirtualTime(20);
    presentFrame(FrameBuffer32);
    EXPECT_EQ(quitRequested, 1);
    EXPECT_EQ(framesKept, 0);

    appActive = 1; // restored: the next presentation is shown, written and timed again
    presentFrame(FrameBuffer32);
    EXPECT_EQ(framesKept, 1);
    EXPECT_EQ(tickCount(), t0 + 30 + 16);
}

TEST(HeadlessDisplay, WritesEveryKthFrameAsPng) {
    auto dir = std::filesystem::temp_directory_path() /
               ("velmora_frames_test_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    DisplayConfig config;
    config.framesDir = dir.string();
    config.frameStep = 3;
    config.writeFrame = writePng;
    {
        HeadlessDisplay display(320, 200, config);
        int before = framesWritten();
        for (int i = 0; i < 7; ++i)
            presentFrame(FrameBuffer32);
        EXPECT_EQ(framesWritten() - before, 3); // presentations 0, 3 and 6
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "frame000000.png"));
    std::filesystem::remove_all(dir);
}

} // namespace
