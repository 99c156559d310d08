#pragma once
// writeModel: a Model (models/model.h) as a standard 3DS file, the one writer of the forge's
// 3D scenes. The layout:
//
//   Main: version; Object Mesh (mesh version, the materials, master scale, one Object Block
//   per mesh, light and camera); Keyframer data (header, "Frames" 0..endFrame, current frame,
//   one node per mesh, camera, camera target and light).
//
// Materials come before the objects (the show's reader looks a face group's material up while
// it walks). Meshes carry their vertex list, mapping list (when they have one), local axes
// and origin, and a face list with one face material group per material used. Every node has
// parent -1: the scenes place each object on its own tracks.
//
//   modelProblems(model)          what writeModel would refuse, one line each (empty: fine)
//   writeModel(model, writer, error)
//   saveModel3ds(dir, name, model, error)
#include "forge/models/model.h"
#include "forge/models/models.h"

#include <string>
#include <vector>

namespace forge {

std::vector<std::string> modelProblems(const Model& model);
bool writeModel(const Model& model, ChunkWriter& writer, std::string& error);
bool saveModel3ds(const std::string& dir, const std::string& name, const Model& model,
                  std::string& error);

} // namespace forge
