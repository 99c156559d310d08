#pragma once
// Sala's model "sala.3ds", its textures and its two flares: a round hall in white mist.
//
// Layout (the show's space, y up): the floor is y = 0, the round outer wall has radius 480
// and height 400 under a dome (crown 560); a ring of 12 columns (radius 250, up to 200)
// carries an architrave; in the middle a basin (radius 130, rim 25 high) holds the water
// "Aigua" (y = 18, rocking on its own keys over frames 0..800, which the scene runs ten times
// faster) and the fountain, whose bowl's rim is at y = 125 round (0, 125, 0), where the
// sparks rise. The cup "Copa" stands on a pedestal at (-134, 60, -134); the tower "Torre"
// (base (270, 0, 270)) rises out of the floor while turning a quarter between frames 420 and
// 700 and stops. The stars "Estel1" (radius 160 round the middle, y about 300) and "Estel2"
// (radius 220, y about 260, the other way round) circle high in the hall, a lap in 1100
// frames. The fog is white from 32768 / z: the hall's far side (500 to 900 away) fades out,
// the columns and the fountain near the camera stay clear.
//
// "Camera01" flies frames 0..1100: in from the entrance towards the fountain, past the cup,
// round behind the columns, to the rising tower, up to the stars, and back to the fountain.
//
// The materials name Catedral's and TunnelMo's texture files ("c_marbre.gif", "t_aigua.gif",
// ...); the scene loads each under its "s_" name ("s_marbre.gif", "s_aigua.gif"): the hall's
// own, lighter textures.
//
//   salaModel(), salaTextures() (the "s_" textures and "flare1.gif", "flare2.gif"),
//   forgeSala(dir, error)
#include "forge/models/scene_files.h"

#include <string>
#include <vector>

namespace forge {

Model salaModel();
std::vector<NamedPicture> salaTextures();
bool forgeSala(const std::string& dir, std::string& error);

} // namespace forge
