// The viewer's side of the show: naming a part, the overlay, the pause.
#include "show/player.h"

#include "assets/palette.h"
#include "core/clock.h"
#include "core/present.h"
#include "platform/ticks.h"
#include "support/headless.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Player, PartByName) {
    const struct {
        const char* text;
        int part;
    } cases[] = {{"GrupName", 0}, {"esfera", 9}, {"LLETRES", 10}, {"0", 0},     {"11", 11},
                 {"closing", 12}, {"Closing", 12}, {"12", -1},    {"-1", -1},   {"", -1},
                 {"Esferas", -1}, {"9x", -1},      {" 9", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(partByName(c.text), c.part) << "'" << c.text << "'";
}

// Tab draws over a copy of the frame: the 8-bit screen, the palette and the presented frame
// stay the show's own; only what the display shows carries the overlay.
TEST(Player, OverlayLeavesTheShowsPixelsAlone) {
    HeadlessDisplay display(320, 200);
    for (int k = 0; k < 64000; ++k)
        ScreenBuffer8[k] = uint8_t(k * 7);
    uint8_t palette[768];
    for (int k = 0; k < 768; ++k)
        palette[k] = uint8_t(k % 64);
    setPalette(palette);
    const std::vector<uint8_t> screen(ScreenBuffer8, ScreenBuffer8 + 64000);
    const std::vector<uint32_t> colours(DisplayPalette, DisplayPalette + 256);

    presentScreen(ScreenBuffer8);
    const std::vector<uint32_t> plain(FrameBuffer32, FrameBuffer32 + 64000);
    addViewerKeys({0, 0, 1, 1}); // Tab and F1
    viewerBetweenFrames();
    presentScreen(ScreenBuffer8);
    EXPECT_EQ(std::vector<uint8_t>(ScreenBuffer8, ScreenBuffer8 + 64000), screen);
    EXPECT_EQ(std::vector<uint32_t>(DisplayPalette, DisplayPalette + 256), colours);
    EXPECT_EQ(std::vector<uint32_t>(FrameBuffer32, FrameBuffer32 + 64000), plain);
    const uint32_t* shown = lastShownFrame();
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(std::vector<uint32_t>(shown, shown + 64000), plain);
    EXPECT_EQ(shown[199 * 320 + 160], plain[199 * 320 + 160]); // the bottom is left alone

    addViewerKeys({0, 0, 1, 1}); // both off again
    viewerBetweenFrames();
    presentScreen(ScreenBuffer8);
    EXPECT_EQ(std::vector<uint32_t>(lastShownFrame(), lastShownFrame() + 64000), plain);
}

// Up and Down step the music's volume by 10 within 0..100 (held keys come as several steps),
// M mutes and unmutes, a step unmutes. Each change shows its note in the bottom right corner
// of what the display shows; the show's own frame never carries it.
TEST(Player, VolumeKeys) {
    HeadlessDisplay display(320, 200);
    setViewerVolume(100);
    const struct {
        int volume, mute;
        int level;
        bool muted;
    } steps[] = {{1, 0, 100, false}, {-1, 0, 90, false}, {-3, 0, 60, false}, {0, 1, 60, true},
                 {0, 1, 60, false},  {0, 2, 60, false},  {-9, 0, 0, false},  {0, 1, 0, true},
                 {1, 0, 10, false},  {12, 1, 100, true}, {-1, 0, 90, false}};
    for (const auto& step : steps) {
        ViewerKeys keys;
        keys.volume = step.volume;
        keys.mute = step.mute;
        addViewerKeys(keys);
        viewerBetweenFrames();
        EXPECT_EQ(viewerVolume(), step.level) << step.volume << " " << step.mute;
        EXPECT_EQ(viewerMuted(), step.muted) << step.volume << " " << step.mute;
    }
    setViewerVolume(35); // --volume: any level, unmuted; steps go on from it
    EXPECT_EQ(viewerVolume(), 35);
    addViewerKeys(ViewerKeys{0, 0, 0, 0, 1, 0});
    viewerBetweenFrames();
    EXPECT_EQ(viewerVolume(), 45);

    for (int k = 0; k < 64000; ++k)
        ScreenBuffer8[k] = uint8_t(k * 7);
    uint8_t palette[768];
    for (int k = 0; k < 768; ++k)
        palette[k] = uint8_t(k % 64);
    setPalette(palette);
    presentScreen(ScreenBuffer8);
    const std::vector<uint32_t> plain(FrameBuffer32, FrameBuffer32 + 64000);
    const uint32_t* shown = lastShownFrame();
    ASSERT_NE(shown, nullptr);
    int changedCorner = 0, changedElsewhere = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool differs = shown[y * 320 + x] != plain[y * 320 + x];
            const bool corner = x >= 240 && y >= 180;
            (corner ? changedCorner : changedElsewhere) += differs;
        }
    EXPECT_GT(changedCorner, 100);
    EXPECT_EQ(changedElsewhere, 0);

    setViewerVolume(100); // the note goes with it
    viewerBetweenFrames();
    presentScreen(ScreenBuffer8);
    EXPECT_EQ(std::vector<uint32_t>(lastShownFrame(), lastShownFrame() + 64000), plain);
}

// Space holds the show between presentations: the tick source, and with it the show clock and
// the headless music, stand still while the held frame is presented again, until Space comes
// again (here from the frame writer, at the third held presentation).
int held = 0;
int musicHeard = 0;
bool pressSpaceAtThird(const std::string&, const uint32_t*, int, int) {
    if (++held == 3) addViewerKeys({1, 0, 0, 0});
    return true;
}
void hearMusic(uint32_t) {
    ++musicHeard;
}

TEST(Player, PauseHoldsTheClockAndTheMusic) {
    DisplayConfig config;
    config.fps = 25;
    config.framesDir = "unused";
    config.writeFrame = pressSpaceAtThird;
    HeadlessDisplay display(320, 200, config);
    clockOrigin = tickCount();
    speedFactor = 1.0f;
    startTimer();
    setVirtualTimeListener(hearMusic);
    presentScreen(ScreenBuffer8);
    presentScreen(ScreenBuffer8);
    const uint32_t ticks = tickCount();
    held = 0;
    musicHeard = 0;
    addViewerKeys({1, 0, 0, 0});
    viewerBetweenFrames();
    EXPECT_EQ(held, 3);
    EXPECT_EQ(musicHeard, 0);
    EXPECT_EQ(tickCount(), ticks);
    // The timer ran while held: the clock stands at the held tick count.
    EXPECT_EQ(ShowClock, float(ticks - clockOrigin) * kFramesPerMillisecond * speedFactor);
    presentScreen(ScreenBuffer8); // and after the pause, time goes on
    EXPECT_EQ(tickCount(), ticks + 40);
    EXPECT_EQ(musicHeard, 1);
    setVirtualTimeListener(nullptr);
    stopTimer();
}

} // namespace
