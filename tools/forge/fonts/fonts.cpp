#include "forge/fonts/fonts.h"

#include "forge/pictures/pictures.h"

namespace {
// Cells per band: digits, capitals, small letters, signs.
constexpr int kBandCells[4] = {10, 26, 26, 18};
} // namespace

Picture fontSheet(const GlyphSet& set, const Palette768& palette) {
    const int w = set.width, h = set.height;
    Picture sheet(26 * w, 5 * h);
    sheet.palette = palette;
    // The marker: w pixels of colour 5 along row 0 and h down column 0; the rest of the
    // marker band stays 0, so the runs end exactly at w and h (glyph ink is never 5).
    for (int x = 0; x < w; ++x)
        sheet.at(x, 0) = kFontMarkerColour;
    for (int y = 0; y < h; ++y)
        sheet.at(0, y) = kFontMarkerColour;
    int glyph = 0;
    for (int band = 0; band < 4; ++band)
        for (int n = 0; n < kBandCells[band]; ++n, ++glyph)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint8_t ink = set.at(glyph, x, y);
                    sheet.at(n * w + x, (band + 1) * h + y) = ink ? ink : kFontPaperColour;
                }
    return sheet;
}

bool saveFont(const std::string& dir, const std::string& name, const GlyphSet& set,
              const Palette768& palette, std::string& error) {
    for (uint8_t ink : set.cells)
        if (ink == kFontMarkerColour || ink == kFontPaperColour) {
            error = name + ": glyph ink may not use colour 4 or 5";
            return false;
        }
    return savePicture(dir, name, fontSheet(set, palette), error);
}
