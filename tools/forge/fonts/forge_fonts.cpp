/*
 * Writes the show's three fonts with one shared palette and stops at the first font that fails,
 * leaving its error in `error`.
 */
#include "forge/fonts/forge_fonts.h"

#include "forge/fonts/fonts.h"

namespace forge {

bool forgeFonts(const std::string& dir, std::string& error) {
    const Palette768 palette = fontPalette();
    return saveFont(dir, "font1.gif", cleanGlyphs(), palette, error) &&
           saveFont(dir, "font3.gif", boldGlyphs(), palette, error) &&
           saveFont(dir, "font4.gif", decorativeGlyphs(), palette, error);
}

} // namespace forge
