#include "assets/palette.h"

uint32_t DisplayPalette[256];
uint8_t PaletteWork[kPaletteBytes];
uint8_t WhitePalette[kPaletteBytes];
uint8_t BlackPalette[kPaletteBytes];
RowOffsetTable RowOffsets;

void setPalette(const uint8_t* palette) {
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = palette + 3 * i;
        DisplayPalette[i] = ((uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2]) << 2;
    }
}

void setPaletteEntry(int index, int red, int green, int blue) {
    DisplayPalette[index & 255] =
        ((uint32_t(red) << 16) | (uint32_t(green) << 8) | uint32_t(blue)) << 2;
}

PaletteEntry getPaletteEntry(int index) {
    uint32_t e = DisplayPalette[index & 255];
    return {uint8_t((e >> 18) & 0xFF), uint8_t((e >> 10) & 0xFF), uint8_t((e >> 2) & 0xFF)};
}

void fadePalette(float level, const uint8_t* palette, float red, float green, float blue) {
    const float target[3] = {red, green, blue};
    const float scale = level * (1.0f / 256.0f);
    for (int k = 0; k < kPaletteBytes; ++k) {
        float t = target[k % 3];
        PaletteWork[k] = uint8_t(int(t + scale * (float(palette[k]) - t)));
    }
}

int32_t nearestColour(float red, float green, float blue, const uint8_t* palette, int count,
                      int exclude) {
    float best = 256000.0f;
    int32_t result = 0;
    for (int i = 0; i < count; ++i) {
        if (i == exclude) continue;
        const uint8_t* c = palette + 3 * i;
        float dr = float(c[0]) - red, dg = float(c[1]) - green, db = float(c[2]) - blue;
        float d = dr * dr + dg * dg + db * db;
        if (d == 0.0f) return i;
        if (d <= best) {
            best = d;
            result = i;
        }
    }
    return result;
}

void buildRowOffsets(int width, int height) {
    if (height > kMaxRowOffsets) height = kMaxRowOffsets;
    if (height < 0) height = 0;
    RowOffsets.width = width;
    RowOffsets.rows = height;
    for (int r = 0; r < height; ++r) RowOffsets.offset[r] = r * width;
}
