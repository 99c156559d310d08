#pragma once
// The forge units of the two ray-traced scenes: their textures, background and recorded paths
// (see anim_pictures.h and anim_paths.h).
//
//   forgeAnim1(dir, error)   "mtext*.gif", "Paret.gif" and the nine ".a" paths
//   forgeAnim2(dir, error)   "RFusta.gif", "RAigua.gif", "RParets.gif", "RFons.gif", six paths
#include <string>

namespace forge {

bool forgeAnim1(const std::string& dir, std::string& error);
bool forgeAnim2(const std::string& dir, std::string& error);

} // namespace forge
