#pragma once
// Bitmap fonts as the show reads them: a GIF picture whose top-left corner carries a colour-5
// marker (a run of w pixels along the top row, h pixels down the left column) followed by four
// bands of glyph cells of w x h: band 1 the digits (10 cells), band 2 "A".."Z" (26), band 3
// "a".."z" (26), band 4 the 18 signs. Colour 4 is the cells' background (transparent in the
// show), colour 0 transparent as well; glyph ink uses other colours.
//
//   GlyphSet            80 cells of width x height; 0 = paper, other values = ink colour
//   fontSheet(set, palette)   the picture: 26 w wide, 5 h high (empty if the set is malformed)
//   saveFont(dir, name, set, palette, error)
//   cleanGlyphs(), boldGlyphs(), decorativeGlyphs()
//                       the show's three fonts: a clean one (scaled 3x with smoothed
//                       diagonals), a bold one (double strokes, scaled 3x) and a decorative one
//                       (scaled 2x, slanted, with a drop shadow); their palettes below
#include "forge/common/palette_build.h"
#include "forge/common/picture.h"

#include <string>
#include <vector>

namespace forge {

constexpr uint8_t kFontMarkerColour = 5;
constexpr uint8_t kFontPaperColour = 4;

struct GlyphSet {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> cells; // 80 x width x height

    GlyphSet() = default;
    GlyphSet(int w, int h) : width(w), height(h), cells(size_t(80 * w * h), 0) {}
    uint8_t& at(int glyph, int x, int y) {
        return cells[size_t(glyph * width * height + y * width + x)];
    }
    uint8_t at(int glyph, int x, int y) const {
        return cells[size_t(glyph * width * height + y * width + x)];
    }
};

Picture fontSheet(const GlyphSet& set, const Palette768& palette);
bool saveFont(const std::string& dir, const std::string& name, const GlyphSet& set,
              const Palette768& palette, std::string& error);

GlyphSet cleanGlyphs();
GlyphSet boldGlyphs();
GlyphSet decorativeGlyphs();
Palette768 fontPalette();

} // namespace forge
