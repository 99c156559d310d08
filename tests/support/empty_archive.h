#pragma once
// Opens the global data source on an archive with no entries, so the scene framework runs in
// archive mode (no development-mode precalculation) in tests.
#include "assets/data_source.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

inline void useEmptyArchive() {
    static const std::string path = [] {
        auto p = std::filesystem::temp_directory_path() /
                 ("velmora_empty_archive_" + std::to_string(getpid()) + ".dat");
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fputc(0, f);
        std::fputc(0, f);
        std::fclose(f);
        return p.string();
    }();
    dataSource.open(path.c_str(), "", 1);
}
