#pragma once
// Spiral's data: the flight path and setting "spiral.3ds", the rings "addon.3ds", the palette
// "pal01.spi", the setting's textures "spi01.gif", "spi02.gif" and the glints "fl01.gif" to
// "fl04.gif". The scene's precalc builds its two tables from the palette.
//
// The show's space, y up. "Box01" is a small box whose Position track is the flight: forward
// along +z at 0.45 units a frame, winding left and right (up to about 75 units off the axis)
// and climbing and sinking (y 25..45) on slow waves, never turning back; keys every 40 frames
// up to frame 4400, past everything the scene reads (3928 + 330 ahead for the trough).
//
// "Terra" is a winding canyon under the path: its floor 14 below the path, its walls rising
// away on both sides to ridges above the flight and mountains beyond (a strip 1200 wide, its
// cells finer near the middle), textured from above with "spi01.gif" (one picture per 48
// units). "Terra01" is the second layer: sandstone arches spanning the canyon
// over the path every 180 units and boulders floating beside it ("spi02.gif"). The scene draws
// both in file order without depth, so the forge orders their faces far first along the
// flight (by falling z).
//
// "Torus01" (tube 110..140 from the axis) and "Torus02" (150..180) lie flat round the y axis,
// 16 x 8 quads: the scene stands them across the path and scales them to gates of 4.4 to 10
// units round the camera (the trough is 6 wide).
//
// The palette: 0 black; 1..32 the grey ramp of the trough (k/32 of (60, 60, 63)); 33..96 the
// canyon (navy, teal, moss, pale sand); 97..127 sandstone; 128 the glass blue of the striped
// trough; 129..175 a blue glint ramp; 176..255 the spark ramp, 255 black up to 176 white-hot.
//
//   spiralPalette(), spiralPathAt(frame), spiralModel(), spiralRings(), spiralPictures(),
//   forgeSpiral(dir, error)
#include "forge/common/palette_build.h"
#include "forge/models/scene_files.h"

#include <string>
#include <vector>

namespace forge {

constexpr int kSpiralEndFrame = 4400;
constexpr float kSpiralFloorDepth = 14.0f; // the canyon floor under the path

Palette768 spiralPalette();
// The flight at a frame (what the keys are taken from).
Vec3 spiralPathAt(float frame);
// The canyon's ground height under (x, z).
float spiralGroundAt(float x, float z);
Model spiralModel();
Model spiralRings();
std::vector<NamedPicture> spiralPictures();
bool forgeSpiral(const std::string& dir, std::string& error);

} // namespace forge
