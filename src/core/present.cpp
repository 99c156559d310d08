#include "core/present.h"

#include "assets/palette.h"
#include "core/gentle.h"
#include "platform/display.h"

#include <cstring>

namespace {

// A 640x480 screen was presented whole since the rows around the doubled picture were last
// cleared (the closing part, before a jump back to a scene).
bool bordersDrawn = false;

} // namespace

void presentScreen(const uint8_t* screen) {
    uint32_t* f = FrameBuffer32;
    if (inRehearsal()) return presentFrame(f); // shown to no one: only the time moves on
    const bool large = displayWidth() == 640;
    const bool cleared = large && bordersDrawn;
    if (large) {
        // Each pixel becomes a 2x2 block; the picture fills rows 40..439, and the rows around
        // it stay black.
        if (cleared) {
            std::memset(f, 0, 40 * 640 * sizeof(uint32_t));
            std::memset(f + 440 * 640, 0, 40 * 640 * sizeof(uint32_t));
            bordersDrawn = false;
        }
        for (int y = 0; y < 200; ++y) {
            const uint8_t* s = screen + y * 320;
            uint32_t* d0 = f + (40 + 2 * y) * 640;
            uint32_t* d1 = d0 + 640;
            for (int x = 0; x < 320; ++x) {
                uint32_t c = DisplayPalette[s[x]];
                d0[2 * x] = d0[2 * x + 1] = d1[2 * x] = d1[2 * x + 1] = c;
            }
        }
    } else {
        for (int k = 0; k < 64000; ++k)
            f[k] = DisplayPalette[screen[k]];
    }
    const IndexedSource source{screen,         320, 200, large ? 2 : 1, large ? 40 : 0,
                               DisplayPalette, !cleared};
    gentleFrame(f, displayWidth(), displayHeight(), &source);
    presentFrame(f);
}

void presentScreenLarge(const uint8_t* screen) {
    uint32_t* f = FrameBuffer32;
    const bool large = displayWidth() == 640;
    if (large) {
        for (int k = 0; k < 307200; ++k)
            f[k] = DisplayPalette[screen[k]];
        bordersDrawn = true;
    } else {
        // Each frame pixel averages a 2x2 block of rows 40..439; each byte of the colour is
        // the sum of the four bytes shifted right by 2, so no carry crosses components.
        for (int y = 0; y < 200; ++y) {
            const uint8_t* s0 = screen + (40 + 2 * y) * 640;
            const uint8_t* s1 = s0 + 640;
            for (int x = 0; x < 320; ++x) {
                uint32_t a = DisplayPalette[s0[2 * x]], b = DisplayPalette[s0[2 * x + 1]];
                uint32_t c = DisplayPalette[s1[2 * x]], d = DisplayPalette[s1[2 * x + 1]];
                uint32_t out = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) +
                                   ((c >> shift) & 0xFF) + ((d >> shift) & 0xFF);
                    out |= ((sum >> 2) & 0xFF) << shift;
                }
                f[y * 320 + x] = out;
            }
        }
    }
    // Averaged down, the frame is no palette's colours: the limiter measures the frame.
    const IndexedSource source{screen, 640, 480, 1, 0, DisplayPalette};
    gentleFrame(f, displayWidth(), displayHeight(), large ? &source : nullptr);
    presentFrame(f);
}
