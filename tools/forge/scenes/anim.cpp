/*
 * Writes a ray-traced scene's pictures and then its recorded paths into one directory, both lists
 * built by the scene's own generators.
 */
#include "forge/scenes/anim.h"

#include "forge/pictures/pictures.h"
#include "forge/scenes/anim_paths.h"
#include "forge/scenes/anim_pictures.h"

namespace forge {

namespace {

bool save(const std::string& dir, const std::vector<NamedPicture>& pictures,
          const std::vector<NamedPath>& paths, std::string& error) {
    // The first failing write stops the save and leaves its message in error. Files written before
    // it stay on disk.
    for (const auto& [name, picture] : pictures)
        if (!savePicture(dir, name, picture, error)) return false;
    for (const auto& [name, keys] : paths)
        if (!savePath(dir, name, keys, error)) return false;
    return true;
}

} // namespace

bool forgeAnim1(const std::string& dir, std::string& error) {
    return save(dir, anim1Pictures(), anim1Paths(), error);
}

bool forgeAnim2(const std::string& dir, std::string& error) {
    return save(dir, anim2Pictures(), anim2Paths(), error);
}

} // namespace forge
