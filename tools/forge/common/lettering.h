#pragma once
// Stroke lettering for title cards: capitals drawn as anti-aliased capsules into a Canvas.
// Letters live on a grid 4 units wide and 6 high; each advances 5.6 units. Letters without a
// design (and the blank) only advance.
//
//   drawCaption(c, text, centreX, top, height, thickness, value, soft)
//                 the text centred on centreX, letters `height` pixels tall from row `top`,
//                 strokes `thickness` pixels wide
//   captionWidth(text, height)   its width in pixels
#include "forge/common/canvas.h"

#include <string>

namespace forge {

void drawCaption(Canvas& c, const std::string& text, float centreX, float top, float height,
                 float thickness, float value, float soft = 1.0f);
float captionWidth(const std::string& text, float height);

} // namespace forge
