#pragma once
// Font pictures for the show's font loader: the colour-5 marker run that gives the cell size,
// the background colour 4, and the four bands of glyph cells (0..9, A..Z, a..z, the 18 signs).
#include "forge/common/picture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace forge {

// Draws the 80 glyphs of w x h pixels (in glyph order, each h rows of w bytes; 0 is
// transparent) into a picture of 26 w x 5 h pixels; its palette is left to the caller.
// Glyph pixels may not be 4 (the background) and glyph 0's top-left pixel may not be 5 (it
// would lengthen the marker). False with a reason when the glyphs cannot be drawn.
bool drawFontPicture(const std::vector<uint8_t>& glyphs, int w, int h, Picture& picture,
                     std::string& error);

} // namespace forge
