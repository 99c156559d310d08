#pragma once
// Where the forge's units put their files, and how: whole files written in one go, binary,
// with an error text naming the file when anything fails.
//
//   assetPath(dir, name)                       dir/name
//   writeBytes(dir, name, bytes, size, error)  creates or replaces dir/name; false + error
//   setPreviewDirectory(dir)                   non-empty: every saved picture is also written
//                                              there as name.png (set before the units run)
//   previewDirectory()
#include <cstddef>
#include <cstdint>
#include <string>

namespace forge {

std::string assetPath(const std::string& dir, const std::string& name);
bool writeBytes(const std::string& dir, const std::string& name, const void* bytes, size_t size,
                std::string& error);
void setPreviewDirectory(const std::string& dir);
const std::string& previewDirectory();

} // namespace forge
