#pragma once
// Pictures of the forged 3D models, drawn by the show's own renderer, so that a model can be
// judged before its scene exists.
//
//   previewModels(assetDir, previewDir, errors)
//       every *.3ds file of assetDir (in name order) at eight evenly spaced frames from its first
//       camera (frame k of 0..7 is k × endFrame / 7), into previewDir as NAME.FFFF.png (for
//       example "catedral.3ds.0400.png"); a model without a usable camera is drawn once, at
//       frame 0, from a default view that takes in its whole bounding box.
//
// The frame is 320x200 with the cathedral's framing (focal 500, mode 0x42, winding culled as
// the scenes cull it), each material's texture in the slot of its material index. Textures that
// share one palette are drawn with it; otherwise every texture is remapped to a 6x7x6 colour
// cube. Materials without a readable texture get a grey checker.
#include <string>
#include <vector>

namespace forge {

bool previewModels(const std::string& assetDir, const std::string& previewDir,
                   std::vector<std::string>& errors);

} // namespace forge
