#pragma once
// The recorded paths of the two ray-traced scenes, designed against their worlds (room of
// 800 x 800 with walls at x, z = +-400, floor at y = -20; Anim1's pillars at (+-100, +-100),
// radius 20; the objects near the centre). Frames are the scenes' clock units.
//
// The tracer's view leans towards the world origin: its corner rays are the scaled view
// corners minus the camera position. A camera target is therefore chosen so that the rays
// through the picture's centre meet the point the camera should frame (`aimTarget`).
//
//   anim1Paths(), anim2Paths()   name and keys, in the scenes' loading order
//   ViewRays, viewRays(...)      the tracer's ray set-up, for designing and checking framing
//   projectPoint(rays, point, column, row)   where a point appears; false when behind the eye
//   aimTarget(position, look, up, halfExtent, width, height)
//                                a target whose centre ray meets `look`
#include "forge/paths/paths.h"

#include <string>
#include <utility>
#include <vector>

namespace forge {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

using NamedPath = std::pair<std::string, std::vector<PathKey>>;

std::vector<NamedPath> anim1Paths();
std::vector<NamedPath> anim2Paths();

struct ViewRays {
    Vec3 eye, first, stepX, stepY;
    int width = 0, height = 0;
};

ViewRays viewRays(Vec3 position, Vec3 target, Vec3 up, float halfExtent, int width, int height);
bool projectPoint(const ViewRays& rays, Vec3 point, float& column, float& row);
Vec3 aimTarget(Vec3 position, Vec3 look, Vec3 up, float halfExtent, int width, int height);

// The tracer's half extents: tan(fov / 2) x 200 for Anim1's 60 degrees and Anim2's 160.
constexpr float kAnim1HalfExtent = 115.470055f;
constexpr float kAnim2HalfExtent = 1134.2563f;

} // namespace forge
