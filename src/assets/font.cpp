/*
 * Cuts an 80-glyph font out of a GIF picture and draws text with it into a buffer addressed
 * through RowOffsets. loadFont measures the cell from the marker run, copies the four bands of
 * cells into one block in glyph order, and frees the picture. Every drawing path maps a character
 * through glyphIndex and clips the cell against RowOffsets' width and rows. It then writes the
 * glyph's pixels, a single colour, or table-shaded pixels. A blank and a drawn glyph both advance
 * the pen by the glyph width.
 */
#include "assets/font.h"

#include "assets/files.h"
#include "assets/gif.h"
#include "assets/palette.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t kMarker = 5;     // the run that measures the cells
constexpr uint8_t kBackground = 4; // the cells' background, transparent in the font
// The limit of 255 characters that drawText documents.
constexpr int kMaxTextLength = 255;
// The formatting buffer holds 99 characters and a terminator; vsnprintf cuts any longer text.
constexpr int kMaxFormatted = 99;
// A sign's glyph is 62 plus its position here: '?' at position 8 gives glyph 70.
constexpr char kSigns[] = ".,[](){}?:@<>+-!\"'";

// Band k (1..4) holds this many glyphs, from 0, 10, 36 and 62 on.
constexpr int kBandCells[4] = {10, 26, 26, 18};

// The clipped part of a cell at (x, y): columns [0, columns) and rows [0, rows) are inside.
struct CellClip {
    int columns, rows;
};

CellClip clipCell(const BitmapFont* font, int x, int y) {
    // With a width of 320, x 315 and 8-pixel glyphs, 5 columns remain; an x past the width goes
    // negative and is clamped to 0, so nothing is drawn.
    int columns = RowOffsets.width - x, rows = RowOffsets.rows - y;
    if (columns > font->glyphWidth) columns = font->glyphWidth;
    if (rows > font->glyphHeight) rows = font->glyphHeight;
    return {columns < 0 ? 0 : columns, rows < 0 ? 0 : rows};
}

const uint8_t* cellOf(const BitmapFont* font, int glyph) {
    // Cells lie back to back, each w x h bytes, in glyph order.
    return font->glyphs + size_t(glyph) * font->glyphWidth * font->glyphHeight;
}

// Draws `text` with drawGlyph or the shaded twin; a blank and a glyph advance by w.
template <class Draw> void drawString(const BitmapFont* font, int x, const char* text, Draw draw) {
    int pen = x;
    for (int i = 0; i < kMaxTextLength && text[i] != 0; ++i) {
        if (text[i] == ' ') {
            pen += font->glyphWidth;
            continue;
        }
        int glyph = glyphIndex(text[i]);
        if (glyph < 0) continue;
        draw(pen, glyph);
        pen += font->glyphWidth;
    }
}

// Pen positions past the 16-bit range lie beyond any buffer: such glyphs are clipped whole.
uint16_t penColumn(int pen) {
    // A plain uint16_t conversion would wrap a pen of 65537 to 1 and draw the glyph at the left
    // edge.
    return pen > 0xFFFF ? uint16_t(0xFFFF) : uint16_t(pen);
}

} // namespace

int glyphIndex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return 10 + (c - 'A');
    if (c >= 'a' && c <= 'z') return 36 + (c - 'a');
    // Tested before strchr, which would find the terminator and give 62 + 18 = 80, one past the
    // last glyph.
    if (c == 0) return -1;
    const char* sign = std::strchr(kSigns, c);
    return sign ? 62 + int(sign - kSigns) : -1;
}

BitmapFont* loadFont(const char* path, uint32_t offset) {
    BitMap* picture = loadGif(path, offset);
    const int width = picture->width, height = picture->height;
    auto pixel = [&](int px, int py) -> uint8_t {
        // Cells that reach beyond a small picture read as background.
        return px < width && py < height ? picture->pixels[size_t(py) * width + px] : 0;
    };
    int w = 0, h = 0;
    // An empty picture, or a top-left pixel that is not the marker, leaves the cell size at 0 x 0.
    if (picture->size > 0 && pixel(0, 0) == kMarker) {
        // Counts the marker pixels along the top row: eight 5s followed by another colour give w =
        // 8.
        while (w < width && pixel(w, 0) == kMarker)
            ++w;
        while (h < height && pixel(0, h) == kMarker)
            ++h;
    }
    // Clamped because glyphWidth and glyphHeight are bytes.
    if (w > 255) w = 255; // the cell sizes are bytes
    if (h > 255) h = 255;

    auto* font = new BitmapFont;
    font->glyphWidth = uint8_t(w);
    font->glyphHeight = uint8_t(h);
    // 80 x w x h bytes; with a zero side allocBlock receives 0 and still returns a block.
    font->glyphs = static_cast<uint8_t*>(allocBlock(size_t(kGlyphCount) * w, size_t(h)));
    uint8_t* out = font->glyphs;
    for (int band = 0; band < 4; ++band)
        for (int n = 0; n < kBandCells[band]; ++n)
            for (int r = 0; r < h; ++r)
                for (int c = 0; c < w; ++c) {
                    // Band rows begin at (band + 1) x h, skipping the marker rows; cell n begins
                    // at column n x w.
                    uint8_t p = pixel(n * w + c, (band + 1) * h + r);
                    *out++ = p == kBackground ? 0 : p;
                }
    freeBitMap(picture);
    return font;
}

void freeFont(BitmapFont* font) {
    if (!font) return;
    freeBlock(font->glyphs);
    delete font;
}

void drawGlyph(const BitmapFont* font, uint8_t* buffer, uint16_t x, uint16_t y, uint8_t colour,
               int glyph, bool transparent) {
    // Rejects the -1 that glyphIndex gives for characters without a glyph.
    if (glyph < 0 || glyph >= kGlyphCount) return;
    const CellClip clip = clipCell(font, x, y);
    const uint8_t* cell = cellOf(font, glyph);
    for (int r = 0; r < clip.rows; ++r) {
        const uint8_t* src = cell + r * font->glyphWidth;
        // Only rows below clip.rows are addressed, so RowOffsets is never indexed past the
        // buffer's rows.
        uint8_t* dst = buffer + RowOffsets.offset[y + r] + x;
        for (int c = 0; c < clip.columns; ++c) {
            uint8_t p = src[c];
            if (transparent && p == 0) continue;
            // A colour of 0 keeps the glyph's own pixel.
            dst[c] = colour != 0 ? colour : p;
        }
    }
}

void drawText(const BitmapFont* font, uint8_t* buffer, uint16_t x, uint16_t y, uint8_t colour,
              const char* text, bool transparent) {
    drawString(font, x, text, [&](int pen, int glyph) {
        drawGlyph(font, buffer, penColumn(pen), y, colour, glyph, transparent);
    });
}

void drawGlyphShaded(const BitmapFont* font, uint8_t* buffer, uint16_t x, uint16_t y, uint8_t level,
                     int glyph, const uint8_t* table) {
    if (glyph < 0 || glyph >= kGlyphCount) return;
    const CellClip clip = clipCell(font, x, y);
    const uint8_t* cell = cellOf(font, glyph);
    // Rows of 256 entries: at level 3, a buffer pixel of 10 becomes table[10 x 256 + 3] =
    // table[2563].
    const uint8_t* column = table + level; // row: the colour in the buffer; column: the level
    for (int r = 0; r < clip.rows; ++r) {
        const uint8_t* src = cell + r * font->glyphWidth;
        uint8_t* dst = buffer + RowOffsets.offset[y + r] + x;
        for (int c = 0; c < clip.columns; ++c) {
            // Glyph pixels of 0, which include the background that loadFont turned to 0, leave the
            // buffer unchanged.
            if (src[c] == 0) continue;
            dst[c] = level == 0 ? src[c] : column[dst[c] * 256];
        }
    }
}

void drawTextShaded(const BitmapFont* font, uint8_t* buffer, uint16_t x, uint16_t y, uint8_t level,
                    const char* text, const uint8_t* table) {
    drawString(font, x, text, [&](int pen, int glyph) {
        drawGlyphShaded(font, buffer, penColumn(pen), y, level, glyph, table);
    });
}

void drawTextRandomFonts(const BitmapFont* font0, const BitmapFont* font1, const BitmapFont* font2,
                         const BitmapFont* font3, int32_t (*draw)(), uint8_t* buffer, uint16_t x,
                         uint16_t y, uint8_t colour, bool transparent, const char* format, ...) {
    const BitmapFont* fonts[4] = {font0, font1, font2, font3};
    // Without this check the do-while below would never end, because it redraws until it finds a
    // non-null font.
    if (!font0 && !font1 && !font2 && !font3) return; // no font to draw with: never choose
    char text[kMaxFormatted + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);

    int pen = x;
    for (int i = 0; text[i] != 0; ++i) {
        const BitmapFont* font;
        // Draws at least once per character, blanks included, so a blank advances by the width of
        // whichever font it drew.
        do
            font = fonts[draw() % 4];
        while (!font);
        if (text[i] == ' ') {
            pen += font->glyphWidth;
            continue;
        }
        int glyph = glyphIndex(text[i]);
        if (glyph < 0) continue;
        drawGlyph(font, buffer, penColumn(pen), y, colour, glyph, transparent);
        pen += font->glyphWidth;
    }
}
