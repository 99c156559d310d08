#pragma once
// The Lletres scene's data: two sphere textures in the scene's own palette, the palette and the
// blend table that lays the second sphere over the first.
//
//   "lleimg01.gif"  256x256 deep sky: violet nebula clouds and stars with small glints, the
//                   first sphere, seen through the lattice's gaps
//   "lleimg02.gif"  256x256 lattice of light: glowing gold threads on black, four cells each
//                   way, brighter knots where they cross, the second sphere
//   "pal01.lle"     the palette both are drawn in
//   "trans01.lle"   the light overlay of the show's table builder (mode 0) over the palette:
//                   the row colour (the lattice) covers the column colour (the sky) by its
//                   own brightness, so the black between the threads leaves the sky as it is
// Both textures wrap without a seam in both directions (the mapper wraps at 256 texels).
//
// The palette in bands. The rope takes its colour from its depth (index 128 - z, about
// 60..200, far to near), so it has a band of its own that the textures never use and that the
// blends of sky and light do not reach for: 64..191 dark teal to cyan to mint white, climbing
// in brightness, so the rope glows against the warm background and its near side is brighter.
// The background's path runs from 0..63 (black, night blue, violet) on to 192..239 (magenta,
// rose, amber, gold, pale yellow); 240..255 are neutral greys up to white for the stars and the
// words' grey and white layers.
//
//   lletresPalette()
//   lletresPicture(name)   one of the two textures by its file name (empty when unknown)
//   lletresBlendTable()    the 65536 bytes of "trans01.lle"
//   forgeLletres(dir, error)
#include "forge/common/palette_build.h"
#include "forge/common/picture.h"

#include <string>
#include <vector>

namespace forge {

Palette768 lletresPalette();
Picture lletresPicture(const std::string& name);
std::vector<uint8_t> lletresBlendTable();
bool forgeLletres(const std::string& dir, std::string& error);

} // namespace forge
