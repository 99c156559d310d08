// velmora-forge: writes every asset the show reads into a directory, from code, and checks
// archives against the manifest of what the show reads.
#include "forge/check.h"
#include "forge/common/output.h"
#include "forge/preview/model_preview.h"
#include "forge/units.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

using namespace forge;

namespace {

const char* const kUsage =
    "Usage: velmora-forge [--music-dir DIR] [--preview DIR] DIR\n"
    "       velmora-forge --check ARCHIVE\n"
    "Writes every asset of the show into DIR (the music into --music-dir, default DIR; with\n"
    "--preview, a PNG of every picture, and of every 3DS model drawn by the show's renderer at\n"
    "eight frames of its camera, as well). --check verifies a packed archive against the\n"
    "manifest of what the show reads.\n";

// Exit code 2 marks a command-line mistake, 1 a failed run.
int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int check(const std::string& path) {
    PackedArchive archive;
    std::string error;
    if (!loadArchive(path, archive, error)) {
        std::printf("velmora-forge: %s\n", error.c_str());
        return 1;
    }
    // Entries that are still to come are printed on a line of their own and do not make the exit
    // code 1. Only problems do.
    const CheckReport report = checkArchive(archive, manifest());
    for (const std::string& p : report.problems)
        std::printf("%s\n", p.c_str());
    std::printf("%s: %d assets good, %zu wrong or missing\n", path.c_str(), report.good,
                report.problems.size());
    if (!report.toCome.empty()) std::printf("%s\n", formatToCome(report).c_str());
    return report.problems.empty() ? 0 : 1;
}

bool makeDirectory(const std::string& dir) {
    std::error_code ec;
    // An existing directory is not an error here. Only a real failure sets `ec`.
    std::filesystem::create_directories(dir, ec);
    if (ec) std::printf("velmora-forge: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return !ec;
}

} // namespace

int main(int argc, char** argv) {
    std::string assetDir, musicDir, previewDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // `--check` must be followed by exactly one argument that ends the command line. Options
        // given before it are ignored.
        if (arg == "--check") return i + 2 == argc ? check(argv[i + 1]) : usage();
        // An option missing its value falls through to the final branch because it starts with
        // '-', and it prints the usage.
        if ((arg == "--music-dir" || arg == "--preview") && i + 1 < argc) {
            (arg == "--preview" ? previewDir : musicDir) = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && assetDir.empty()) {
            assetDir = arg;
        } else {
            return usage();
        }
    }
    if (assetDir.empty()) return usage();
    if (musicDir.empty()) musicDir = assetDir;
    // The preview directory is created before any unit runs, so an unwritable one fails early
    // instead of after all the assets are made.
    if (!previewDir.empty() && !makeDirectory(previewDir)) return 1;
    setPreviewDirectory(previewDir);
    std::vector<std::string> errors;
    // Models are previewed only after every unit has succeeded, because the previews read the
    // assets just written to `assetDir`.
    if (runUnits(assetDir, musicDir, 2, errors) &&
        (previewDir.empty() || forge::previewModels(assetDir, previewDir, errors)))
        return 0;
    for (const std::string& e : errors)
        std::printf("velmora-forge: %s\n", e.c_str());
    return 1;
}
