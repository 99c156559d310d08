#pragma once
// Catedral's model "catedral.3ds" and its textures: a vaulted stone church flown through in
// the dark, lit only by eight drifting lamps.
//
// Layout (the show's space, y up, units as the model stores them): the nave runs along +z
// from the west front (z = 0) to the apse (z = 800 .. 852), x from -52 to 52 between arcade
// walls on pillars at x = +-60, z = 0, 100, ..., 800; aisles out to x = +-130 under groin
// vaults (springing 120, crown 170); the nave's ribbed groin vault springs at 250 with its
// crown at 310; the floor is y = 0. A rose window (centre (0, 235), radius 50) is in the west
// front, the altar at z = 805 .. 825 in the apse, pews along the nave from z = 130 to 530.
//
// "Camera01" flies frames 0 .. 1650 (down the nave, through the right arcade into the aisle,
// back across, up under the vault, west along it to the rose window, and east to the altar).
// "LIGHT01" .. "LIGHT08" follow the flight ahead of the camera, near the pillars, walls and
// vault. Lights of size 2 reach about 128 units, so the spaces are a few hundred units across.
//
//   catedralModel()              the model (materials name the textures below)
//   catedralTextures()           every texture the materials name, 256x256
//   forgeCatedral(dir, error)    writes "catedral.3ds" and the textures
#include "forge/models/scene_files.h"

#include <string>
#include <vector>

namespace forge {

Model catedralModel();
std::vector<NamedPicture> catedralTextures();
bool forgeCatedral(const std::string& dir, std::string& error);

} // namespace forge
