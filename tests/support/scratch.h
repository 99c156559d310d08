#pragma once
// For tests that run the built program: the data build it runs on, and a scratch directory of
// their own that is removed when the test ends.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// build/data beside the program, or VELMORA_DATA_DIR.
inline std::filesystem::path dataBuildDir() {
    if (const char* dir = std::getenv("VELMORA_DATA_DIR")) return dir;
    return std::filesystem::path(VELMORA_BIN).parent_path().parent_path() / "data";
}

struct Scratch {
    std::filesystem::path path;
    explicit Scratch(const std::string& tag)
        : path(std::filesystem::temp_directory_path() /
               ("velmora-" + tag + "-" + std::to_string(getpid()))) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};
