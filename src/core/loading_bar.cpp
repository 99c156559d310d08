#include "core/loading_bar.h"

#include "platform/display.h"

int32_t loadingBarCounter = 1;

void progressStep() {
    // Without a frame (precalc runs with no display) the bar only counts.
    if (!FrameBuffer32) {
        ++loadingBarCounter;
        return;
    }
    const int w = displayWidth(), h = displayHeight();
    const int s = (w - 20) / 16;
    const int end = loadingBarCounter * s;
    for (int y = h - 20; y <= h - 11; ++y)
        for (int x = 10; x < end && x < w; ++x)
            FrameBuffer32[y * w + x] = 0xFFFFFF;
    ++loadingBarCounter;
    presentFrame(FrameBuffer32);
}
