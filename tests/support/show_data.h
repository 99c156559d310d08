#pragma once
// A data directory the show can run on when the forged data is not built: the forged module
// and an archive of no entries (the scenes then find nothing to load until their assets exist).
#include "forge/music/music.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

// Copies the forged module into `dir` (forged once per test run).
inline void putTestModule(const std::filesystem::path& dir) {
    static const std::filesystem::path forged = [] {
        // One per test process: ctest runs tests in parallel processes.
        auto d = std::filesystem::temp_directory_path() /
                 ("velmora_test_module_" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        std::string error;
        if (!forge::forgeMusic(d.string(), error))
            std::fprintf(stderr, "forgeMusic: %s\n", error.c_str());
        return d / "velmora.s3m";
    }();
    std::filesystem::copy_file(forged, dir / "velmora.s3m",
                               std::filesystem::copy_options::overwrite_existing);
}
