/*
 * Holds the screen palette and the shared palette buffers, and implements the colour matching
 * every table relies on. nearestOf holds the matching rule; nearestColour and nearestUnusedColour
 * only choose which entries it skips. NearestSearch repeats the same rule over precomputed
 * component arrays, so remapPixels can search many colours cheaply. The gradient and
 * distinct-colour builders return allocBlock arrays for the caller to free. The file helpers move
 * fixed-size blocks at a byte offset.
 */
#include "assets/palette.h"

#include "assets/files.h"

#include <cstring>
#include <limits>
#include <memory>

uint32_t DisplayPalette[256];
uint8_t PaletteWork[kPaletteBytes];
uint8_t WhitePalette[kPaletteBytes];
uint8_t BlackPalette[kPaletteBytes];
RowOffsetTable RowOffsets;

namespace {
// With palette and query components in 0..63, the largest real squared distance is 3 x 63 x 63 =
// 11907, so every real entry lies within this bound; only the padding entries of NearestSearch lie
// beyond it.
constexpr float kFarthest = 256000.0f; // beyond this squared distance nothing matches

// A zero or negative count asks for 0 bytes instead of wrapping to a huge size_t.
uint8_t* newBytes(int count) {
    return static_cast<uint8_t*>(allocBlock(1, count > 0 ? size_t(count) : 0));
}
} // namespace

void setPalette(const uint8_t* palette) {
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = palette + 3 * i;
        // Each 6-bit component keeps its own byte after the shift: 63, 63, 63 packs to 0x3F3F3F
        // and shifts to 0xFCFCFC.
        DisplayPalette[i] = ((uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2]) << 2;
    }
}

void setPaletteEntry(int index, int red, int green, int blue) {
    DisplayPalette[index & 255] = ((uint32_t(red) << 16) | (uint32_t(green) << 8) | uint32_t(blue))
                                  << 2;
}

PaletteEntry getPaletteEntry(int index) {
    // Shifts of 18, 10 and 2 undo the packing, so 0xFCFCFC gives 63, 63, 63.
    uint32_t e = DisplayPalette[index & 255];
    return {uint8_t((e >> 18) & 0xFF), uint8_t((e >> 10) & 0xFF), uint8_t((e >> 2) & 0xFF)};
}

void fadePalette(float level, const uint8_t* palette, float red, float green, float blue) {
    const float target[3] = {red, green, blue};
    const float scale = level * (1.0f / 256.0f);
    for (int k = 0; k < kPaletteBytes; ++k) {
        // k % 3 picks red, green or blue for the byte. Level 128, palette 63, target 0: 0 + 0.5 x
        // 63 = 31.5, stored as 31.
        float t = target[k % 3];
        PaletteWork[k] = uint8_t(int(t + scale * (float(palette[k]) - t)));
    }
}

void crossFadePalette(float level, const uint8_t* fromPalette, const uint8_t* toPalette) {
    const float scale = level * (1.0f / 256.0f);
    for (int k = 0; k < kPaletteBytes; ++k) {
        float from = float(fromPalette[k]);
        // Level 64 from 0 to 63: 0.25 x 63 = 15.75, stored as 15.
        PaletteWork[k] = uint8_t(int(from + scale * (float(toPalette[k]) - from)));
    }
}

namespace {
// The search both matchers share; `skip(i)` leaves entry i out.
template <typename Skip>
int32_t nearestOf(float red, float green, float blue, const uint8_t* palette, int count,
                  Skip skip) {
    // Because the search starts at kFarthest with result 0, entry 0 is returned when every entry
    // is skipped or lies beyond the bound.
    float best = kFarthest;
    int32_t result = 0;
    for (int i = 0; i < count; ++i) {
        if (skip(i)) continue;
        const uint8_t* c = palette + 3 * i;
        float dr = float(c[0]) - red, dg = float(c[1]) - green, db = float(c[2]) - blue;
        float d = dr * dr + dg * dg + db * db;
        if (d == 0.0f) return i; // an exact match wins at its first occurrence
        if (d <= best) {         // otherwise the last of equally near entries
            best = d;
            result = i;
        }
    }
    return result;
}
} // namespace

int32_t nearestColour(float red, float green, float blue, const uint8_t* palette, int count,
                      int exclude) {
    // Callers pass 256 with count 256 to skip nothing.
    return nearestOf(red, green, blue, palette, count, [exclude](int i) { return i == exclude; });
}

int32_t nearestUnusedColour(float red, float green, float blue, const uint8_t* palette, int count,
                            const uint8_t* used) {
    return nearestOf(red, green, blue, palette, count, [used](int i) { return used[i] != 0; });
}

NearestSearch::NearestSearch(const uint8_t* palette, int count) {
    if (count > 256) count = 256;
    for (int i = 0; i < 256; ++i) {
        // Entries past `count` sit so far away that their distance is infinite.
        bool real = i < count;
        // 1e30 squared overflows float to infinity, so a padding entry never falls within
        // kFarthest and is never the least when at least one real entry exists.
        red_[i] = real ? float(palette[3 * i]) : 1e30f;
        green_[i] = real ? float(palette[3 * i + 1]) : 1e30f;
        blue_[i] = real ? float(palette[3 * i + 2]) : 1e30f;
    }
}

int32_t NearestSearch::find(float red, float green, float blue) const {
    // The distances exactly as nearestColour forms them: same operations, same order.
    alignas(32) float d[256];
    // Bit-identical distances are what let the equality tests below reproduce nearestOf's ties.
    for (int i = 0; i < 256; ++i) {
        float dr = red_[i] - red, dg = green_[i] - green, db = blue_[i] - blue;
        d[i] = dr * dr + dg * dg + db * db;
    }
    // The smallest distance, with eight independent lanes.
    float lane[8];
    // A minimum is exact, so splitting the scan into lanes gives the same least value as a single
    // pass.
    for (int k = 0; k < 8; ++k)
        lane[k] = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 256; i += 8)
        for (int k = 0; k < 8; ++k)
            lane[k] = d[i + k] < lane[k] ? d[i + k] : lane[k];
    float least = lane[0];
    for (int k = 1; k < 8; ++k)
        least = lane[k] < least ? lane[k] : least;
    // The rule's winner: an exact match at its first occurrence, else the last of the nearest.
    if (least == 0.0f) {
        for (int i = 0; i < 256; ++i)
            if (d[i] == 0.0f) return i;
    }
    // Infinity (count 0) and anything beyond the bound fail this test and give 0, as nearestOf
    // does when nothing is within kFarthest.
    if (!(least <= kFarthest)) return 0;
    // Scanning down returns the last index at the least distance; reaching 0 means only entry 0
    // has it.
    for (int i = 255; i > 0; --i)
        if (d[i] == least) return i;
    return 0;
}

void remapPixels(int keepIndex, const uint8_t* fromPalette, const uint8_t* toPalette,
                 uint8_t* pixels, uint32_t count) {
    // The search runs once per palette entry, so each pixel afterwards costs one table read.
    NearestSearch search(toPalette, 256);
    uint8_t map[256];
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = fromPalette + 3 * i;
        map[i] = uint8_t(search.find(float(c[0]), float(c[1]), float(c[2])));
    }
    // A keepIndex outside 0..255, such as -1, keeps no index.
    if (keepIndex >= 0 && keepIndex < 256) map[keepIndex] = uint8_t(keepIndex);
    for (uint32_t p = 0; p < count; ++p)
        pixels[p] = map[pixels[p]];
}

uint8_t* gradientIndices(float toRed, float toGreen, float toBlue, float fromRed, float fromGreen,
                         float fromBlue, const uint8_t* palette, int length) {
    uint8_t* out = newBytes(length);
    for (int i = 0; i < length; ++i) {
        // t never reaches 1: with length 4, t is 0, 0.25, 0.5 and 0.75. The parameters list the
        // end colour first.
        float t = float(i) / float(length);
        out[i] = uint8_t(nearestColour(fromRed + t * (toRed - fromRed),
                                       fromGreen + t * (toGreen - fromGreen),
                                       fromBlue + t * (toBlue - fromBlue), palette, 256, 256));
    }
    return out;
}

uint8_t* uniqueGradientIndices(float toRed, float toGreen, float toBlue, float fromRed,
                               float fromGreen, float fromBlue, const uint8_t* palette,
                               int length) {
    uint8_t* out = newBytes(length);
    uint8_t used[256] = {};
    for (int i = 0; i < length; ++i) {
        float t = float(i) / float(length);
        int32_t index = nearestUnusedColour(fromRed + t * (toRed - fromRed),
                                            fromGreen + t * (toGreen - fromGreen),
                                            fromBlue + t * (toBlue - fromBlue), palette, 256, used);
        // Once all 256 entries are used, every entry is skipped and index 0 comes back, so the
        // remaining indices are 0.
        used[index] = 1;
        out[i] = uint8_t(index);
    }
    return out;
}

uint8_t* nearestDistinctColours(float red, float green, float blue, const uint8_t* palette,
                                int length) {
    // Among equally near entries the higher index comes first, since each search takes the last of
    // the ties. Past 256 colours, entry 0's triple repeats.
    uint8_t* out = newBytes(3 * (length > 0 ? length : 0));
    uint8_t used[256] = {};
    for (int i = 0; i < length; ++i) {
        int32_t index = nearestUnusedColour(red, green, blue, palette, 256, used);
        used[index] = 1;
        std::memcpy(out + 3 * i, palette + 3 * index, 3);
    }
    return out;
}

namespace {
uint8_t* readBytes(const char* path, uint32_t offset, int count) {
    // The unique_ptr returns the buffer through freeBlock if a later step leaves by an exception;
    // release hands the buffer to the caller only after the read.
    std::unique_ptr<uint8_t, void (*)(void*)> data(newBytes(count), freeBlock);
    FILE* f = openFile(path, "rb");
    FileGuard guard(f);
    seekFile(f, long(offset), 0);
    readBlock(data.get(), 1, size_t(count), f);
    closeFile(guard.release());
    return data.release();
}

void writeBytes(const uint8_t* data, const char* path, uint32_t offset, int count) {
    FILE* f = openFile(path, "wb");
    FileGuard guard(f);
    seekFile(f, long(offset), 0);
    writeBlock(data, 1, size_t(count), f);
    closeFile(guard.release());
}
} // namespace

uint8_t* readTable(const char* path, uint32_t offset) {
    return readBytes(path, offset, kTableBytes);
}
void writeTable(const uint8_t* table, const char* path, uint32_t offset) {
    writeBytes(table, path, offset, kTableBytes);
}
uint8_t* readPalette(const char* path, uint32_t offset) {
    return readBytes(path, offset, kPaletteBytes);
}
void writePalette(const uint8_t* palette, const char* path, uint32_t offset) {
    writeBytes(palette, path, offset, kPaletteBytes);
}

void buildRowOffsets(int width, int height) {
    // Height is clamped to 0..1024, and entries past rows keep their earlier values. Width 320
    // gives offset[3] = 960.
    if (height > kMaxRowOffsets) height = kMaxRowOffsets;
    if (height < 0) height = 0;
    RowOffsets.width = width;
    RowOffsets.rows = height;
    for (int r = 0; r < height; ++r)
        RowOffsets.offset[r] = r * width;
}
