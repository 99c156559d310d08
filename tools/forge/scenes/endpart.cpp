#include "forge/scenes/endpart.h"

#include "forge/palettes/palettes.h"
#include "forge/text/text.h"

namespace forge {

// Lines of at most 20 characters: with the reader's leading blank, 21 cells of the 14-pixel
// decorative font fill the 300 pixels right of the pictures. Only characters with a glyph.
const std::vector<std::string>& creditLines() {
    static const std::vector<std::string> lines = {
        "VELMORA",
        "a real-time show",
        "by the Velmora team",
        "--- the parts ---",
        "a name in rotozoom",
        "cathedral of lights",
        "hall in white fog",
        "spiral trough",
        "fire",
        "water tunnel",
        "ray-traced room",
        "greetings",
        "tunnel and ball",
        "sphere in the fog",
        "letters and a rope",
        "ray-traced goblet",
        "and these pictures,",
        "ray-traced live",
        "--- made by ---",
        "code: Velmora team",
        "music: Velmora team",
        "pictures, fonts and",
        "models: Velmora team",
        "every byte of data",
        "forged from code",
        "--- thanks ---",
        "to the makers of SDL",
        "libopenmpt, libpng",
        "and giflib",
        "to all who keep old",
        "shows running",
        "and to you",
        "for watching!",
        "[ Escape to leave ]",
    };
    return lines;
}

Palette768 endPartPalette() {
    Palette768 p{};
    // Band 0 (floors, rods): warm greys from black. Colour 0 is the closing screen's black.
    setRamp(p, 0, 64, {{0, 0, 0}, {22, 20, 18}, {48, 46, 42}, {63, 62, 58}});
    // Band 1 (first wall): embers to amber to cream.
    setRamp(p, 64, 64, {{3, 1, 0}, {34, 12, 2}, {60, 40, 12}, {63, 60, 46}});
    // Band 2 (second wall): deep sea to teal to ice.
    setRamp(p, 128, 64, {{0, 2, 5}, {4, 20, 34}, {22, 46, 58}, {56, 63, 63}});
    // Band 3 (far walls and the credits, drawn in 255 and faded down to 192): night violet
    // to lavender white, so faded lines sink almost to black.
    setRamp(p, 192, 64, {{2, 1, 5}, {20, 8, 36}, {44, 32, 60}, {63, 60, 63}});
    return p;
}

bool forgeEndPart(const std::string& dir, std::string& error) {
    return savePalette(dir, "Col1.map", endPartPalette(), error) &&
           saveCreditsText(dir, "Text.txt", creditLines(), error);
}

} // namespace forge
