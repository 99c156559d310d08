#pragma once
// TunnelMo's model "tunnel.3ds" and its textures: a closed tunnel circuit flown round twice.
//
// The circuit (the show's space, y up) is a stadium in the x-z plane: straights along x at
// z = -200 (flown towards +x) and z = +200 (towards -x) joined by half circles of radius 200
// round (+-300, 0); it rises to y = 30 half-way round. The tunnel is 90 wide (walls at +-45
// from its middle line), its floor 30 below the line, its arched roof 55 above; the camera
// flies 5 above the line. The file's end frame is 625, the time of one lap: "Camera01" and
// every moving part return to their first keys at 625, so `Wrap` loops them without a seam
// (the lap starts in the middle of the first straight).
//
// Meshes: "Tub01".."Tub08" (walls and floor, eight pieces of the circuit), "Anell1".."Anell3"
// (rings turning about the tunnel's axis on the first straight), "Ventilador" (a fan turning on
// the last straight; the camera passes through its hub), "Porta1".."Porta4" (slats of a gate
// half-way round that turn open before the camera passes at frame 312 and close after),
// "Aigua" (the water over the whole floor, 3 above it, static).
//
//   tunnelModel(), tunnelTextures(), forgeTunnel(dir, error)
#include "forge/models/scene_files.h"

#include <string>
#include <vector>

namespace forge {

Model tunnelModel();
std::vector<NamedPicture> tunnelTextures();
bool forgeTunnel(const std::string& dir, std::string& error);

} // namespace forge
