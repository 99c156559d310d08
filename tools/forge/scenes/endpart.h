#pragma once
// The closing part's content: the colour map "Col1.map" (four bands of 64 colours, each a ramp
// from dark to bright, as the ray tracer shades by index) and the credits "Text.txt".
//
//   forgeEndPart(dir, error)
//   creditLines()          the credit lines as the show should show them (without the blank
//                          the reader puts in front of each)
//   endPartPalette()       the colour map
#include "forge/common/palette_build.h"

#include <string>
#include <vector>

namespace forge {

bool forgeEndPart(const std::string& dir, std::string& error);
const std::vector<std::string>& creditLines();
Palette768 endPartPalette();

} // namespace forge
