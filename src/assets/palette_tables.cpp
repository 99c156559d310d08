/*
 * Builds 256 x 256 lookup tables that give, for a row and a column palette entry, the entry
 * nearest to a blend of their colours, and merges image colours into one palette. Both fill loops
 * take the same colour function. fillTable searches with one NearestSearch and copies the rows of
 * repeated colours, while fillTablePlain calls nearestColour for each cell; both give the same
 * table. collectColours adds to a list the caller keeps across images, and reducePalette turns
 * that list into a palette.
 */
#include "assets/palette_tables.h"

#include <cstring>
#include <vector>

namespace {

struct Colour {
    float red, green, blue;
};

// Single precision throughout, in the order the rule is written.
Colour mixColour(float weight, const uint8_t* row, const uint8_t* column) {
    // The result is not rounded: weight 0.25, row 63, column 0 gives 15.75, which is left to the
    // nearest search.
    const float rest = 1.0f - weight;
    return {weight * float(row[0]) + rest * float(column[0]),
            weight * float(row[1]) + rest * float(column[1]),
            weight * float(row[2]) + rest * float(column[2])};
}

float overlayComponent(uint8_t rowC, uint8_t columnC, int mode) {
    // 0.015625 is exactly 1/64, so multiplying equals dividing. Row 32 gives a = 0.5, an even
    // blend; any mode other than 0 takes the second form.
    const float a = float(rowC) * 0.015625f; // row component / 64
    const float A = float(rowC), B = float(columnC);
    return mode == 0 ? B * (1.0f - a) + A * a : B * a + A * (1.0f - a);
}

Colour overlayColour(const uint8_t* row, const uint8_t* column, int mode) {
    return {overlayComponent(row[0], column[0], mode), overlayComponent(row[1], column[1], mode),
            overlayComponent(row[2], column[2], mode)};
}

// Rows of equal colours are equal rows: they are copied rather than searched again.
template <class Make> void fillTable(const uint8_t* palette, uint8_t* table, Make colourOf) {
    NearestSearch search(palette, 256);
    for (int i = 0; i < 256; ++i) {
        int same = 0;
        // A row depends only on its row colour, so the first earlier entry with the same triple
        // supplies it.
        while (same < i && std::memcmp(palette + 3 * same, palette + 3 * i, 3) != 0)
            ++same;
        uint8_t* row = table + i * 256;
        if (same < i) {
            std::memcpy(row, table + same * 256, 256);
            continue;
        }
        for (int j = 0; j < 256; ++j) {
            Colour c = colourOf(palette + 3 * i, palette + 3 * j);
            // table must hold 65536 bytes.
            row[j] = uint8_t(search.find(c.red, c.green, c.blue));
        }
    }
}

template <class Make> void fillTablePlain(const uint8_t* palette, uint8_t* table, Make colourOf) {
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j) {
            Colour c = colourOf(palette + 3 * i, palette + 3 * j);
            table[i * 256 + j] = uint8_t(nearestColour(c.red, c.green, c.blue, palette, 256, 256));
        }
}

} // namespace

void buildMixTable(float weight, const uint8_t* palette, uint8_t* table) {
    fillTable(palette, table,
              [weight](const uint8_t* r, const uint8_t* c) { return mixColour(weight, r, c); });
}

void buildMixTablePlain(float weight, const uint8_t* palette, uint8_t* table) {
    fillTablePlain(palette, table, [weight](const uint8_t* r, const uint8_t* c) {
        return mixColour(weight, r, c);
    });
}

void buildOverlayTable(const uint8_t* palette, uint8_t* table, int mode) {
    fillTable(palette, table,
              [mode](const uint8_t* r, const uint8_t* c) { return overlayColour(r, c, mode); });
}

void buildOverlayTablePlain(const uint8_t* palette, uint8_t* table, int mode) {
    fillTablePlain(palette, table, [mode](const uint8_t* r, const uint8_t* c) {
        return overlayColour(r, c, mode);
    });
}

void collectColours(const uint8_t* palette, const uint8_t* pixels, uint32_t pixelCount,
                    uint8_t* colours, int32_t* weights, int32_t& colourCount, int32_t room) {
    // One count per index: pixels are bytes, so 256 counts cover them all.
    uint32_t counts[256] = {};
    for (uint32_t p = 0; p < pixelCount; ++p)
        ++counts[pixels[p]];
    for (int i = 0; i < 256; ++i) {
        if (counts[i] == 0) continue;
        const uint8_t* c = palette + 3 * i;
        int32_t k = 0;
        while (k < colourCount && std::memcmp(colours + 3 * k, c, 3) != 0)
            ++k;
        // A full list merges the new colour into its nearest entry; exclude = colourCount skips
        // none.
        if (k == colourCount && colourCount >= room) {
            if (colourCount == 0) continue; // no room at all: nowhere to count it
            k = nearestColour(c[0], c[1], c[2], colours, colourCount, colourCount);
        }
        if (k < colourCount) {
            weights[k] += int32_t(counts[i]);
        } else {
            std::memcpy(colours + 3 * k, c, 3);
            weights[k] = int32_t(counts[i]);
            ++colourCount;
        }
    }
}

void reducePalette(const uint8_t* colours, const int32_t* weights, uint8_t* outPalette,
                   int32_t colourCount) {
    // Zeroing first leaves every entry without a colour black.
    std::memset(outPalette, 0, kPaletteBytes);
    if (colourCount < 256) {
        if (colourCount > 0) std::memcpy(outPalette, colours, size_t(3 * colourCount));
        return;
    }
    std::vector<uint8_t> list(colours, colours + 3 * size_t(colourCount));
    std::vector<int32_t> weight(weights, weights + colourCount);
    int32_t count = colourCount;
    // Each pass removes one colour, so the loop stops at exactly 255.
    while (count >= 256) {
        int32_t b = 0; // the lightest; among equal weights the last
        for (int32_t k = 1; k < count; ++k)
            if (weight[size_t(k)] <= weight[size_t(b)]) b = k;
        uint8_t* cb = &list[3 * size_t(b)];
        // b itself is excluded, so its nearest other colour is found.
        int32_t g = nearestColour(cb[0], cb[1], cb[2], list.data(), count, b);
        const uint8_t* cg = &list[3 * size_t(g)];
        for (int c = 0; c < 3; ++c)
            cb[c] = uint8_t(int(float(cb[c]) + float(cg[c] - cb[c]) * 0.5f));
        weight[size_t(b)] += weight[size_t(g)];
        // g is erased after its weight is added to b. If g lies before b, b's index shifts, but b
        // is not used again in this pass.
        list.erase(list.begin() + 3 * long(g), list.begin() + 3 * long(g) + 3);
        weight.erase(weight.begin() + g);
        --count;
    }
    std::memcpy(outPalette, list.data(), size_t(3 * count));
}
