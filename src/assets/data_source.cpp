#include "assets/data_source.h"

#include "assets/files.h"

#include <cstdio>

DataSource dataSource;

void DataSource::open(const char* archive, const char* directory, int flags) {
    close();
    directoryPath = directory ? directory : "";
    if (directoryPath.empty() || directoryPath.back() != '/') directoryPath += '/';
    if (!(flags & 1)) {
        archiveMode = 0;
        return;
    }
    FILE* f = openFile(archive, "rb");
    archiveFile = f;
    archivePath = archive;
    archiveMode = 1;
    uint8_t countBytes[2];
    seekFile(f, -2, 2);
    readBlock(countBytes, 1, 2, f);
    const int count = countBytes[0] | (countBytes[1] << 8);
    entries.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        uint8_t raw[21];
        seekFile(f, -(23 + 21 * long(i)), 2);
        readBlock(raw, 1, 21, f);
        PackEntry& e = entries[size_t(i)];
        for (int k = 0; k < 13; ++k) e.name[k] = char(raw[k]);
        e.name[13] = 0;
        e.size = raw[13] | (raw[14] << 8) | (raw[15] << 16) | (uint32_t(raw[16]) << 24);
        e.offset = raw[17] | (raw[18] << 8) | (raw[19] << 16) | (uint32_t(raw[20]) << 24);
    }
}

const char* DataSource::pathFor(const char* name) {
    if (archiveMode) return archivePath.c_str();
    pathBuffer = directoryPath + name;
    return pathBuffer.c_str();
}

namespace {
bool sameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = (*a >= 'a' && *a <= 'z') ? char(*a - 32) : *a;
        char y = (*b >= 'a' && *b <= 'z') ? char(*b - 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}
} // namespace

const PackEntry& DataSource::find(const char* name) {
    for (const PackEntry& e : entries)
        if (sameIgnoringCase(e.name, name)) return e;
    std::string upper = name;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    std::string detail = "Could not find " + upper + ".";
    fatalError(40, detail.c_str());
    static const PackEntry none{};
    return none;
}

uint32_t DataSource::offsetOf(const char* name) { return archiveMode ? find(name).offset : 0; }

uint32_t DataSource::sizeOf(const char* name) { return archiveMode ? find(name).size : 0; }

void DataSource::close() {
    if (archiveFile) std::fclose(static_cast<FILE*>(archiveFile));
    archiveFile = nullptr;
    entries.clear();
    archiveMode = 0;
}
