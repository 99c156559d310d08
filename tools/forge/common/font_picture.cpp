/*
 * Draws 80 glyph bitmaps into a font picture after checking them: cell size 1..255, an exact byte
 * count, no background colour, and no marker colour in glyph 0's first pixel. The picture is 26
 * cells wide and 5 high, filled with background, with the marker along the top row and left column
 * of the first cell. The glyphs are then copied band by band into the four cell rows below, the
 * layout checkFont reads back.
 */
#include "forge/common/font_picture.h"

namespace forge {

namespace {
constexpr int kGlyphs = 80;
constexpr uint8_t kMarker = 5;
constexpr uint8_t kBackground = 4;
// The first glyph index of each band; each is the previous band's first plus its cell count.
constexpr int kBandFirst[4] = {0, 10, 36, 62};
constexpr int kBandCells[4] = {10, 26, 26, 18};
} // namespace

bool drawFontPicture(const std::vector<uint8_t>& glyphs, int w, int h, Picture& picture,
                     std::string& error) {
    if (w < 1 || w > 255 || h < 1 || h > 255) {
        error = "glyph cells must be 1..255 pixels wide and high";
        return false;
    }
    const size_t cell = size_t(w) * size_t(h);
    if (glyphs.size() != kGlyphs * cell) {
        error = "expected 80 glyphs of " + std::to_string(w) + " x " + std::to_string(h);
        return false;
    }
    for (size_t i = 0; i < glyphs.size(); ++i)
        if (glyphs[i] == kBackground) {
            error = "glyph " + std::to_string(i / cell) + " uses colour 4, the background";
            return false;
        }
    // Glyph 0 lands at (0, h), directly below the marker column, so a 5 there would make the run
    // read back as h + 1 tall.
    if (glyphs[0] == kMarker) {
        error = "glyph 0 may not begin with colour 5, the marker";
        return false;
    }

    Picture out(26 * w, 5 * h);
    // Only the palette carries over from the caller's picture; everything else is replaced at the
    // end.
    out.palette = picture.palette;
    std::fill(out.pixels.begin(), out.pixels.end(), kBackground);
    for (int x = 0; x < w; ++x)
        out.at(x, 0) = kMarker;
    for (int y = 0; y < h; ++y)
        out.at(0, y) = kMarker;
    for (int band = 0; band < 4; ++band)
        for (int n = 0; n < kBandCells[band]; ++n) {
            const uint8_t* g = glyphs.data() + size_t(kBandFirst[band] + n) * cell;
            for (int r = 0; r < h; ++r)
                for (int c = 0; c < w; ++c) {
                    uint8_t p = g[size_t(r) * size_t(w) + size_t(c)];
                    // Zero pixels are skipped, so transparent glyph pixels show the background
                    // colour 4.
                    if (p != 0) out.at(n * w + c, (band + 1) * h + r) = p;
                }
        }
    picture = std::move(out);
    return true;
}

} // namespace forge
