/*
 * Checks that no output of a run lands on something the run reads. outputOverInput gathers the
 * outputs that are set (--wav, --frames, --record, in that order), the files read (the module
 * always, and the archive only outside development mode) and the directories read (the data
 * directory, and the development directory when set). For each output it first compares against
 * each file and then tests containment in each directory, returning a message for the first hit,
 * or an empty string when there is none.
 */
#include "show/outputs.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Absolute, without "." and "..", symbolic links resolved as far as the path exists.
fs::path resolved(const std::string& path) {
    // With an error_code, weakly_canonical reports failure instead of throwing; the fallback then
    // normalises the path lexically, without resolving links.
    std::error_code ec;
    // An empty path stands for ".", so an empty data directory means the working directory.
    fs::path p = fs::weakly_canonical(fs::absolute(path.empty() ? "." : path), ec);
    if (ec) p = fs::absolute(path.empty() ? "." : path).lexically_normal();
    // A trailing separator leaves an empty last element; dropping it makes "out/" and "out"
    // compare equal. A root is kept as it is.
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    return p;
}

// The path itself or anything below it.
bool inside(const fs::path& path, const fs::path& dir) {
    // Compared element by element, so "/a/b" contains "/a/b" and "/a/b/c" but not "/a/bc".
    auto p = path.begin();
    for (auto d = dir.begin(); d != dir.end(); ++d, ++p)
        if (p == path.end() || *p != *d) return false;
    return true;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    // equivalent catches hard links and other aliases; with an error_code it returns false,
    // without throwing, when either path does not exist.
    return resolved(a) == resolved(b) || fs::equivalent(a, b, ec);
}

std::string inDirectory(const std::string& dir, const char* name) {
    return (fs::path(dir.empty() ? "." : dir) / name).string();
}

} // namespace

std::string outputOverInput(const Options& options) {
    struct Named {
        const char* what;
        std::string path;
    };
    std::vector<Named> outputs;
    if (!options.wavPath.empty()) outputs.push_back({"--wav", options.wavPath});
    if (!options.framesDir.empty()) outputs.push_back({"--frames", options.framesDir});
    if (!options.recordPath.empty()) outputs.push_back({"--record", options.recordPath});

    // With an empty data directory this is "./velmora.s3m".
    std::vector<Named> files = {{"the module", inDirectory(options.dataDir, "velmora.s3m")}};
    if (options.devDir.empty())
        files.push_back({"the archive", inDirectory(options.dataDir, "velmora.dat")});
    std::vector<Named> directories = {{"the data directory", options.dataDir}};
    if (!options.devDir.empty())
        directories.push_back({"the development directory", options.devDir});

    for (const Named& out : outputs) {
        for (const Named& in : files)
            if (sameFile(out.path, in.path))
                return out.what + std::string(" ") + out.path + " is " + in.what +
                       " the show reads";
        for (const Named& in : directories)
            if (inside(resolved(out.path), resolved(in.path)))
                return out.what + std::string(" ") + out.path + " lies in " + in.what + " (" +
                       (in.path.empty() ? "." : in.path) + ") the show reads";
    }
    return "";
}
