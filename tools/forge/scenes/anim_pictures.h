#pragma once
// The pictures of the two ray-traced scenes. Every texture is 256x256 and tiles without a seam
// (the tracer's texture coordinates wrap modulo 256).
//
// Anim1 builds its palette from four bands of eight colours of "mtext.gif": texel colours are
// 64 b + 1..7 (colour 64 b + 0 is never used: index 0 turns black), the scene adds 8 x shade.
//   band 0  slate marble     "mtext.gif"  the floor
//   band 1  sandstone        "Paret.gif"  the walls (texture columns run up the wall)
//   band 2  brass            "mtext1.gif" bead and small ball, "mtext7.gif" post and rods
//   band 3  jade             "mtext2.gif" bored ball, "mtext3.gif" the fluted pillars
//
// Anim2 builds its palette from the first 32 colours of "RFusta.gif", the scene adds 32 x shade.
// Texels use colours 1..15 (0 is the dark of empty cells); colours 16..31 are the same colours
// seen through water or glass, which the scene selects for refracted rays:
//   1..5 wood "RFusta.gif", 6..10 water "RAigua.gif", 11..15 stone "RParets.gif".
// "RFons.gif" (320x200) is drawn in the scene's shaded palette and frames both windows.
//
//   anim1Pictures(), anim2Pictures()   name and picture, in the scenes' loading order
//   anim2ScenePalette(base)            the shaded palette the scene builds from RFusta's colours
#include "forge/common/picture.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace forge {

using NamedPicture = std::pair<std::string, Picture>;

std::vector<NamedPicture> anim1Pictures();
std::vector<NamedPicture> anim2Pictures();
std::array<uint8_t, 768> anim2ScenePalette(const std::array<uint8_t, 768>& base);

} // namespace forge
