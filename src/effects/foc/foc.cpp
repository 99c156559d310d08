#include "effects/foc/foc.h"

#include "assets/data_source.h"
#include "assets/files.h"
#include "assets/gif.h"
#include "assets/palette.h"
#include "platform/ticks.h"

#include <algorithm>
#include <cstring>

void Foc::load() {
    bitmaps[0] = loadGif(dataSource.pathFor("Foc1.gif"), dataSource.offsetOf("Foc1.gif"));
    palette = static_cast<uint8_t*>(allocBlock(1, kPaletteBytes));
    std::memcpy(palette, bitmaps[0]->palette, kPaletteBytes);
}

void Foc::start() {
    // The four fields are 320x202, two rows more than the frame setup gives buffers[0]. A
    // later start (a jump back) reuses the fields of the first, cleared again.
    for (int k : {kHeatA, kHeatB, kFlames, kView}) {
        if (!buffers[k]) buffers[k] = static_cast<uint8_t*>(allocBlock(1, kFireFieldSize));
        std::memset(buffers[k], 0, kFireFieldSize);
    }

    // The picture is expected to hold at least 320x200 pixels; a smaller one reads as 0
    // beyond its end rather than past its allocation.
    if (!buffers[kPicture]) buffers[kPicture] = static_cast<uint8_t*>(allocBlock(1, kFireShown));
    std::memset(buffers[kPicture], 0, kFireShown);
    if (const BitMap* picture = bitmaps[0]; picture && picture->pixels)
        std::memcpy(buffers[kPicture], picture->pixels,
                    std::min<size_t>(picture->size, kFireShown));

    field.heat = buffers[kHeatA];
    field.previousHeat = buffers[kHeatB];
    field.flame = buffers[kFlames];
    field.view = buffers[kView];
    field.picture = buffers[kPicture];
}

void Foc::drawFrame() {
    const float t = ShowClock;
    if (t < 50.0f) {
        if (phase() == 0) {
            std::memcpy(ScreenBuffer8, field.picture, kFireShown);
            phase() = 1;
        }
        // Level 0 is white, 255 of 256 the picture's own colours at t = 50.
        fadePalette(float(double(t) * 5.1), palette, 63.0f, 63.0f, 63.0f);
        setPalette(PaletteWork);
    } else if (t <= 200.0f) {
        if (phase() == 1) {
            setPalette(palette);
            phase() = 2;
        }
    } else {
        const uint32_t now = tickCount();
        if (!fireEntered()) {
            fireEntered() = 1;
            setFireReference(now);
        }
        if (now - fireReference() <= 35) return; // unsigned: a wrapped counter still works
        setFireReference(now);
        fireStep(field, ScreenBuffer8);
    }
}
