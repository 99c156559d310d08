#pragma once
// Palettes: 256 RGB triples of 6-bit components (0..63), as on VGA hardware.
// The DisplayPalette holds what the screen shows, 0x00RRGGBB with each component times 4
// (63 shows as 252, white as 0xFCFCFC). Fades write into PaletteWork; the caller then sets it.
// RowOffsets holds the start offset of each row of the current drawing surface.
#include <cstdint>

constexpr int kPaletteBytes = 768;
constexpr int kMaxRowOffsets = 1024;

extern uint32_t DisplayPalette[256];
extern uint8_t PaletteWork[kPaletteBytes];
extern uint8_t WhitePalette[kPaletteBytes];
extern uint8_t BlackPalette[kPaletteBytes];

struct RowOffsetTable {
    int32_t width = 0;
    int32_t rows = 0;
    int32_t offset[kMaxRowOffsets] = {};
};
extern RowOffsetTable RowOffsets;

struct PaletteEntry {
    uint8_t red, green, blue;
};

void setPalette(const uint8_t* palette);
void setPaletteEntry(int index, int red, int green, int blue);
PaletteEntry getPaletteEntry(int index);

// PaletteWork[k] := t + level/256 * (palette[k] - t), truncated towards zero.
void fadePalette(float level, const uint8_t* palette, float red, float green, float blue);

// Index of the entry of palette[0..count-1] nearest to the colour, skipping `exclude`.
// An exact match wins at its first occurrence; among equally near entries the last wins;
// nothing within a squared distance of 256000 gives entry 0.
int32_t nearestColour(float red, float green, float blue, const uint8_t* palette, int count,
                      int exclude);

// Builds the row table for a surface; never more than kMaxRowOffsets rows.
void buildRowOffsets(int width, int height);
