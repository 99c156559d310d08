#pragma once
// Pictures as the show reads them: GIF files of 8-bit indices with a 256-colour palette.
//
//   savePicture(dir, name, picture, error)  writes dir/name as GIF (and a PNG preview when a
//                                           preview directory is set); false + error
//   previewPng(path, picture)               the picture through its palette as an RGB PNG
#include "forge/common/picture.h"

#include <string>

namespace forge {

bool savePicture(const std::string& dir, const std::string& name, const Picture& picture,
                 std::string& error);
bool previewPng(const std::string& path, const Picture& picture);

} // namespace forge
