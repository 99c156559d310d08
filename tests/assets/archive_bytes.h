#pragma once
// Hand-made archives for the asset tests: the assets, then the entries stored backwards, then
// the count; written to a file of the test's temporary directory.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

struct RawEntry {
    std::string nameField; // up to 13 bytes, written as they stand and zero-padded
    uint32_t size;
    uint32_t offset;
};

// Assets, then the entries backwards (entry 0 directly before the count), then the count.
inline std::string archiveBytes(const std::string& assets, const std::vector<RawEntry>& entries,
                                int count) {
    std::string out = assets;
    for (size_t i = entries.size(); i-- > 0;) {
        std::string e = entries[i].nameField;
        e.resize(13, '\0');
        for (int k = 0; k < 4; ++k)
            e += char(entries[i].size >> (8 * k));
        for (int k = 0; k < 4; ++k)
            e += char(entries[i].offset >> (8 * k));
        out += e;
    }
    out += char(count & 0xff);
    out += char(count >> 8);
    return out;
}

inline std::string writeArchive(const char* name, const std::string& bytes) {
    // Named per process: ctest runs the tests of this file in parallel processes.
    const std::filesystem::path p =
        std::filesystem::path(::testing::TempDir()) / (std::to_string(getpid()) + "_" + name);
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
}
