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
#include "render/render_list.h"
#include "render/render_target.h"
#include "scene3d/mesh.h"
#include "scene3d/track.h"

#include <memory>
#include <string>
#include <vector>

namespace forge {

// A model's textures as 256x256 pictures in one palette, one per material slot.
struct ModelTextures {
    uint8_t palette[768] = {};
    std::vector<std::vector<uint8_t>> slots = std::vector<std::vector<uint8_t>>(kTextureSlots);
};

// A 3DS model read for drawing: its meshes as the scenes read them (a mesh without its three
// tracks in scene space), its first camera with all three tracks, its textures.
struct ModelView {
    std::vector<std::unique_ptr<MeshObject>> meshes;
    std::unique_ptr<Track> cameraPosition, cameraTarget, cameraRoll;
    ModelTextures textures;
    int endFrame = 0;
    bool hasCamera() const { return cameraPosition && cameraTarget && cameraRoll; }
};

void loadModelView(const std::string& file, const std::string& assetDir, ModelView& model);
Matrix34 viewMatrixAt(const ModelView& model, int frame); // the camera's, or the default view
// Creates the list and sets up and binds a 320x200 target drawing into colour.
void setUpModelTarget(const ModelView& model, RenderList& list, RenderTarget& target,
                      uint8_t* colour);
// One frame: every mesh added at the frame, depth cleared, the list drawn. Returns the faces
// drawn.
int32_t drawModelFrame(const ModelView& model, int frame, RenderList& list, RenderTarget& target);

bool previewModels(const std::string& assetDir, const std::string& previewDir,
                   std::vector<std::string>& errors);

} // namespace forge
