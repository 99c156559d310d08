#pragma once
// Tunnel3D's data: the tunnel wall, the ball's skin, the third picture of its palette and the
// model "bola.3ds".
//
// The three pictures share one designed palette (tunnelPalette), so the scene's merged palette
// is that palette again: a long steel ramp for the wall, an amber ramp for the lamps, a red
// ramp for the ball, each from black, so the shade table keeps every colour legible from the
// bright near wall down to the black far end. The ramps lean to their bright end: Esfera
// colours its light shells with entries drawn at random from the palette. Esfera's pictures use the same palette.
//
// "t3d01.gif", the wall: columns run along the tunnel (the mapper's u), rows around it (v).
// Every 64 columns a raised rib with amber lamps, between the ribs riveted panels, every 64
// rows a seam lit by an amber strip. It wraps both ways.
// "t3d02.gif", the ball's skin: a checker of red cells ruled by amber lines, so the wobble
// bends visible lines; plain caps at the poles.
// "t3d04.gif": the three ramps as bands, every colour of the palette present.
//
// "bola.3ds": "Camera01" at the tunnel's axis looking down -z (the way the tunnel is cast),
// swaying a little and rolling; "Bola", a geodesic ball (642 vertices, no vertex in more than
// six faces) with material "BOLATUNNEL" mapped round its axis, flying from far down the
// tunnel towards the camera and past it between frames 0 and 300.
//
//   tunnelPalette(), tunnelWall(), ballSkin(), paletteBands(), ballModel(), forgeTunnel3D()
#include "forge/common/palette_build.h"
#include "forge/common/picture.h"
#include "forge/models/model.h"

#include <string>

namespace forge {

// The ramps of tunnelPalette: first index and number of shades, black first.
struct TunnelRamp {
    int first, count;
};
inline constexpr TunnelRamp kSteelRamp{0, 128}, kAmberRamp{128, 64}, kRedRamp{192, 64};

Palette768 tunnelPalette();
// The palette index of brightness v (0..1) on a ramp, dithered at (x, y).
uint8_t rampIndex(TunnelRamp ramp, float v, int x, int y);

Picture tunnelWall();
Picture ballSkin();
Picture paletteBands();
Model ballModel();
bool forgeTunnel3D(const std::string& dir, std::string& error);

} // namespace forge
