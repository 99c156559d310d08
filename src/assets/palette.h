#pragma once
// Palettes: 256 RGB triples of 6-bit components (0..63), as on VGA hardware.
//
//   DisplayPalette      what the screen shows: 0x00RRGGBB, each 6-bit component times 4
//                       (63 shows as 252, white as 0xFCFCFC); all 0 at start
//   PaletteWork         where the fades put their result; the caller then sets it
//   White/BlackPalette  all 63 and all 0, filled by the start-up
//   RowOffsets          start offset of every row of the current drawing surface
//
// The colour matching is the heart of every table: nearestColour is the rule, NearestSearch
// the same rule prepared for many searches over one palette (identical results, ties included).
// Lookup tables (assets/palette_tables.h) are 65536 bytes, entry (i, j) at i x 256 + j.
// Arrays handed out by the gradient builders and the file readers come from allocBlock and are
// freed with freeBlock (assets/files.h). File failures are fatal (14, 16, 17, 18).
#include <cstdint>

constexpr int kPaletteBytes = 768;
constexpr int kTableBytes = 65536;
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

// Components are used as stored; only 0..63 give the layout above.
void setPalette(const uint8_t* palette);
void setPaletteEntry(int index, int red, int green, int blue);
PaletteEntry getPaletteEntry(int index);

// PaletteWork[k] := t + level/256 x (palette[k] - t), truncated towards zero, with t the
// target component of k's kind. Level 256 gives the palette, 0 the target colour.
void fadePalette(float level, const uint8_t* palette, float red, float green, float blue);
// PaletteWork[k] := from + level/256 x (to - from), truncated towards zero.
void crossFadePalette(float level, const uint8_t* fromPalette, const uint8_t* toPalette);

// Index of the entry of palette[0..count-1] nearest to the colour, skipping `exclude` (any
// value outside 0..count-1 skips none). Squared distances in single precision: an exact match
// wins at its first occurrence; otherwise the LAST of equally near entries wins; nothing
// within a squared distance of 256000 gives entry 0.
int32_t nearestColour(float red, float green, float blue, const uint8_t* palette, int count,
                      int exclude);
// The same over the entries whose used[i] is 0.
int32_t nearestUnusedColour(float red, float green, float blue, const uint8_t* palette, int count,
                            const uint8_t* used);

// nearestColour over one palette (count entries, nothing excluded), prepared for many
// searches: every distance of a search is computed in one vectorisable pass, then the rule's
// winner is picked. Gives exactly nearestColour's index for every colour.
class NearestSearch {
  public:
    NearestSearch(const uint8_t* palette, int count);
    int32_t find(float red, float green, float blue) const;

  private:
    alignas(32) float red_[256];
    alignas(32) float green_[256];
    alignas(32) float blue_[256];
};

// Rewrites `count` pixels from fromPalette to the nearest colours of toPalette; the index
// keepIndex stays as it is.
void remapPixels(int keepIndex, const uint8_t* fromPalette, const uint8_t* toPalette,
                 uint8_t* pixels, uint32_t count);

// `length` indices of the colours from + t x (to - from), t = i / length (the "to" colour
// itself is never reached), each the nearest of the 256 entries.
uint8_t* gradientIndices(float toRed, float toGreen, float toBlue, float fromRed, float fromGreen,
                         float fromBlue, const uint8_t* palette, int length);
// The same, each index used at most once; past 256 entries the rest are 0.
uint8_t* uniqueGradientIndices(float toRed, float toGreen, float toBlue, float fromRed,
                               float fromGreen, float fromBlue, const uint8_t* palette, int length);
// The `length` entries nearest to the colour, nearest first, as RGB triples (3 x length bytes).
uint8_t* nearestDistinctColours(float red, float green, float blue, const uint8_t* palette,
                                int length);

// Palette files hold the 768 bytes of a palette, table files the 65536 bytes of a table.
uint8_t* readTable(const char* path, uint32_t offset);
void writeTable(const uint8_t* table, const char* path, uint32_t offset);
uint8_t* readPalette(const char* path, uint32_t offset);
void writePalette(const uint8_t* palette, const char* path, uint32_t offset);

// Builds the row table for a surface: offset[r] = r x width; never more than 1024 rows.
void buildRowOffsets(int width, int height);
