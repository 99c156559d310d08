/*
 * Turns a GlyphSet into a font picture with drawFontPicture and the given palette. `fontSheet`
 * drops the error text and returns an empty picture on failure. `saveFont` first rejects ink that
 * would read as marker or paper, prefixes any error with the font's name, and writes through
 * savePicture.
 */
#include "forge/fonts/fonts.h"

#include "forge/common/font_picture.h"
#include "forge/pictures/pictures.h"

namespace forge {

Picture fontSheet(const GlyphSet& set, const Palette768& palette) {
    Picture sheet;
    sheet.palette = palette;
    std::string error;
    if (!drawFontPicture(set.cells, set.width, set.height, sheet, error)) return {};
    return sheet;
}

bool saveFont(const std::string& dir, const std::string& name, const GlyphSet& set,
              const Palette768& palette, std::string& error) {
    // Ink of colour 4 would show as transparent background and ink of colour 5 would be read as
    // the size marker, so either stops the save.
    for (uint8_t ink : set.cells)
        if (ink == kFontMarkerColour || ink == kFontPaperColour) {
            error = name + ": glyph ink may not use colour 4 or 5";
            return false;
        }
    Picture sheet;
    sheet.palette = palette;
    if (!drawFontPicture(set.cells, set.width, set.height, sheet, error)) {
        error = name + ": " + error;
        return false;
    }
    return savePicture(dir, name, sheet, error);
}

} // namespace forge
