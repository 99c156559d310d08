/*
 * Joins directory and file names, writes whole files, and keeps the preview directory in state at
 * file level that setPreviewDirectory sets and previewDirectory returns.
 */
#include "forge/common/output.h"

#include <cstdio>

namespace forge {

namespace {
std::string previewDir;
}

std::string assetPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    // A slash is added only when dir does not already end in one; an empty dir gives the bare
    // name.
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool writeBytes(const std::string& dir, const std::string& name, const void* bytes, size_t size,
                std::string& error) {
    const std::string path = assetPath(dir, name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A failed open, a short write and a failed close all give the same error.
    bool ok = f && std::fwrite(bytes, 1, size, f) == size;
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) error = "cannot write " + path;
    return ok;
}

void setPreviewDirectory(const std::string& dir) {
    previewDir = dir;
}
const std::string& previewDirectory() {
    return previewDir;
}

} // namespace forge
