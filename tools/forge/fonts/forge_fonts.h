#pragma once
// The forge unit of the three fonts: "font1.gif" (clean, 18 x 28 cells), "font3.gif" (bold,
// 22 x 28) and "font4.gif" (decorative, 14 x 20). Widths keep the scenes' words inside the
// 320-pixel screen and a 21-character credit line inside the closing part's 300 pixels.
#include <string>

namespace forge {

bool forgeFonts(const std::string& dir, std::string& error);

} // namespace forge
