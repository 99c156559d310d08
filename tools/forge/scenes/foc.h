#pragma once
// Foc's picture "Foc1.gif": a 320x200 dusk landscape (sky, setting sun, three mountain ranges,
// a lake mirroring them) to be burnt. Its palette holds the flame colours at 1..80 (dark red
// through orange and yellow to near white, hottest last: flames are seeded at 80 and cool as
// they rise), colour 0 is the black of burnt pixels, the landscape uses 81..255 only.
//
//   focPicture()            the picture
//   forgeFoc(dir, error)    writes "Foc1.gif" into dir
#include "forge/common/picture.h"

#include <string>

namespace forge {

Picture focPicture();
bool forgeFoc(const std::string& dir, std::string& error);

} // namespace forge
