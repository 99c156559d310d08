#pragma once
// A 3D scene's files: its model and every texture its materials name, written side by side.
//
//   NamedPicture                    a texture and the file name its material gives
//   saveModelScene(dir, modelName, model, textures, error)
#include "forge/common/picture.h"
#include "forge/models/model.h"

#include <string>
#include <utility>
#include <vector>

namespace forge {

using NamedPicture = std::pair<std::string, Picture>;

bool saveModelScene(const std::string& dir, const std::string& modelName, const Model& model,
                    const std::vector<NamedPicture>& textures, std::string& error);

} // namespace forge
