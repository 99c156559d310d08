#pragma once
// The forge's one hand-drawn alphabet: 80 glyphs on a grid of 5 columns by 9 rows (capitals
// and digits in rows 0..6, descenders in rows 7..8), in the show's glyph order: "0".."9",
// "A".."Z", "a".."z", then . , [ ] ( ) { } ? : @ < > + - ! " '. The three fonts are built
// from it by scaling, thickening, slanting and shadowing (styles.h).
//
//   kBaseColumns, kBaseRows, kBaseGlyphCount
//   baseGlyph(g)      glyph g as 9 rows of 5 characters, '#' ink and '.' paper
//   glyphFor(c)       the glyph number of character c, or -1 (blank and others)
#include <array>
#include <string>

namespace forge {

constexpr int kBaseColumns = 5;
constexpr int kBaseRows = 9;
constexpr int kBaseGlyphCount = 80;

std::array<std::string, kBaseRows> baseGlyph(int glyph);
int glyphFor(char c);

} // namespace forge
