/*
 * Saves each texture under its given name, then the model as a 3DS file; the first failure stops
 * the rest and leaves its message in error.
 */
#include "forge/models/scene_files.h"

#include "forge/models/writer3ds.h"
#include "forge/pictures/pictures.h"

namespace forge {

bool saveModelScene(const std::string& dir, const std::string& modelName, const Model& model,
                    const std::vector<NamedPicture>& textures, std::string& error) {
    for (const auto& [name, picture] : textures)
        if (!savePicture(dir, name, picture, error)) return false;
    return saveModel3ds(dir, modelName, model, error);
}

} // namespace forge
