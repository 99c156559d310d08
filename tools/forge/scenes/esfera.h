#pragma once
// Esfera's data: its tunnel texture and the model "esfera.3ds". The scene's palette is made by
// its precalc from Tunnel3D's wall picture, so the texture is drawn in that same palette
// (tunnelPalette) and keeps its colours through the remapping.
//
// "t3d03.gif": a grating of bevelled steel tiles, every other one holding a red lamp, crossed
// by amber light bars; it wraps both ways.
//
// "esfera.3ds": two faceted shells round the origin, "Cel01" (an icosahedron split twice, radius
// 3000) and inside it "Cel02" (radius 1900, every other face left out so the outer shell shows
// through), both seen from inside; eighteen hexagonal columns "Col01".."Col018" standing in
// three rings of six inside the inner shell; "Camera01" circling among the columns, rising
// and sinking, one lap in the 300 frames the scene shows.
//
//   grating(), esferaModel(), forgeEsfera(dir, error)
#include "forge/common/picture.h"
#include "forge/models/model.h"

#include <string>

namespace forge {

Picture grating();
Model esferaModel();
bool forgeEsfera(const std::string& dir, std::string& error);

} // namespace forge
