#pragma once
// Key helpers for the forge's 3D scenes.
//
//   pathAt(keys, frame)        a point on the curve through the keys (Catmull–Rom with the
//                              keys' frames as knots; before the first and after the last key
//                              their values): what the show's spline gives for keys without
//                              tension, continuity or bias, close enough to plan around
//   spinKeys(axis, turns, first, last, steps)
//                              rotation keys turning `turns` times about axis between the
//                              frames, in equal relative steps (at least three keys)
//   turnsThrough(orientations)  rotation keys that pass through absolute orientations (each
//                              an angle about an axis at a frame): the relative turns between
//                              them, as the file keeps them
//   cameraThrough(name, shots)  a camera whose eye, target and roll keys pass through the shots
//   addMaterial(model, name, mapFile, transparent, twoSided) -> its index
#include "forge/models/model.h"

#include <vector>

namespace forge {

Vec3 pathAt(const std::vector<VectorKey>& keys, float frame);
std::vector<RotationKey> spinKeys(Vec3 axis, float turns, int first, int last, int steps);
std::vector<RotationKey> turnsThrough(const std::vector<RotationKey>& orientations);
// A camera key: where the camera is, what it looks at and its roll (degrees) at a frame.
struct CameraShot {
    int frame;
    Vec3 at, target;
    float roll;
};
ModelCamera cameraThrough(const std::string& name, const std::vector<CameraShot>& shots);

int addMaterial(Model& model, const std::string& name, const std::string& mapFile,
                bool transparent = false, bool twoSided = false);

} // namespace forge
