#pragma once
// GrupName's pictures, all in one palette (gn01's): title cards and textures that spin and zoom.
//
//   "gn01.gif"      256x256 emblem: "VELMORA" in gold inside a rose ring
//   "gn02.gif"      256x256 panel: "THE VELMORA TEAM"
//   "gn03.gif"      256x256 bar: "PRESENTS"
//   "gn04.gif"      256x256 disc: "TWELVE SCENES"
//   "gn05.gif"      256x256 diamond: "ONE SONG"
//   "gn06.gif"      512x512 the closing title: "VELMORA" on rays and rings
//   "fonslle.gif"   256x256 background nebula that tiles without a seam (no colour 0)
//   "gn07.gif"      320x200 dissolve thresholds: low at the edges, rising to the centre, all
//                   below 120 so that the dissolve ends in black
// Colour 0 is transparent in the cards (outside their shapes). The palette bands: 1..47 night
// violet, 48..95 gold, 96..143 cyan, 144..191 rose, 192..239 grey to white, 240 green,
// 241 cyan, 242 white, 243..255 a green ramp.
//
//   grupNamePalette()
//   grupNamePicture(name)   one of the pictures above by its file name (empty when unknown)
//   forgeGrupName(dir, error)
#include "forge/common/palette_build.h"
#include "forge/common/picture.h"

#include <string>

namespace forge {

Palette768 grupNamePalette();
Picture grupNamePicture(const std::string& name);
bool forgeGrupName(const std::string& dir, std::string& error);

extern const char* const GrupNamePictureNames[8];

} // namespace forge
