#pragma once
// Bitmap fonts: 80 glyph cells of one size cut from a GIF picture, and the text drawing.
//
// Glyphs 0..9 are "0".."9", 10..35 "A".."Z", 36..61 "a".."z", 62..79 the signs
// . , [ ] ( ) { } ? : @ < > + - ! " '  in this order. A blank advances the pen by the glyph
// width without drawing; any other character is skipped without advancing.
//
// The font picture: a run of colour 5 along the top row and down the left column from the
// top-left pixel gives the cell width and height (0 x 0 when that pixel is not 5); four bands
// of cells follow the marker rows, band k in rows k x h .. k x h + h - 1 holding glyphs 0..9,
// 10..35, 36..61 and 62..79, cell n of a band in columns n x w .. n x w + w - 1. Colour 4 is
// the cells' background and, like 0, transparent in the font.
//
// Drawing addresses the target through RowOffsets (assets/palette.h), which must describe the
// buffer: pixel (x, y) is at RowOffsets.offset[y] + x. Text reaching beyond the buffer's width
// or rows is clipped: nothing is written outside it.
#include <cstdint>

constexpr int kGlyphCount = 80;

struct BitmapFont {
    uint8_t glyphWidth = 0;    // w, also the advance per character
    uint8_t glyphHeight = 0;   // h
    uint8_t* glyphs = nullptr; // owned: 80 cells of h rows of w bytes; 0 is transparent
};

// The glyph that stands for a character, or -1 (the blank has none either).
int glyphIndex(char c);

// path and offset as for loadGif; failures are fatal through the GIF reader.
BitmapFont* loadFont(const char* path, uint32_t offset);
void freeFont(BitmapFont* font); // null does nothing

// With `transparent`, pixels 0 of the glyph are not written. A nonzero `colour` replaces every
// written pixel, so with `transparent` clear the whole cell becomes a block of `colour`.
void drawGlyph(const BitmapFont* font, uint8_t* buffer, uint16_t x, uint16_t y, uint8_t colour,
               int glyph, bool transparent);
// At most 255 characters are drawn.
void drawText(const BitmapFont* font, uint8_t* buffer, uint16_t x, uint16_t y, uint8_t colour,
              const char* text, bool transparent);

// Every nonzero glyph pixel shades the buffer: t := table[t x 256 + level]; level 0 writes the
// glyph's own pixel instead.
void drawGlyphShaded(const BitmapFont* font, uint8_t* buffer, uint16_t x, uint16_t y, uint8_t level,
                     int glyph, const uint8_t* table);
void drawTextShaded(const BitmapFont* font, uint8_t* buffer, uint16_t x, uint16_t y, uint8_t level,
                    const char* text, const uint8_t* table);

// Formats the text (at most 99 characters) and draws every character with a font chosen by
// the random generator `draw` (the show's): r modulo 4, drawn again while that font is null. A
// character without a glyph still costs its draw. With all four fonts null nothing is drawn.
void drawTextRandomFonts(const BitmapFont* font0, const BitmapFont* font1, const BitmapFont* font2,
                         const BitmapFont* font3, int32_t (*draw)(), uint8_t* buffer, uint16_t x,
                         uint16_t y, uint8_t colour, bool transparent, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 11, 12)))
#endif
    ;
