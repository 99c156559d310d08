#pragma once
// A headless display of the given size with the show's buffers allocated, for tests that step
// scenes or present frames. Resets the flags the show never clears itself.
#include "assets/palette.h"
#include "core/scene.h"
#include "platform/display.h"

#include <cstring>
#include <vector>

struct HeadlessDisplay {
    HeadlessDisplay(int width, int height, DisplayConfig config = {}) {
        config.headless = true;
        configureDisplay(config);
        frame.assign(size_t(width) * height, 0);
        screen.assign(640 * 480, 0);
        FrameBuffer32 = frame.data();
        ScreenBuffer8 = screen.data();
        quitRequested = 0;
        std::memset(WhitePalette, 63, sizeof WhitePalette);
        std::memset(BlackPalette, 0, sizeof BlackPalette);
        openDisplay(width, height, "Velmora");
    }
    ~HeadlessDisplay() {
        stopDisplayTimer();
        closeDisplay();
        FrameBuffer32 = nullptr;
        ScreenBuffer8 = nullptr;
        quitRequested = 0;
    }
    std::vector<uint32_t> frame;
    std::vector<uint8_t> screen;
};
