#include "assets/data_source.h"

#include "assets/files.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

DataSource dataSource;

namespace {
constexpr long kCountBytes = 2;
constexpr long kEntryBytes = 21; // 13-byte name, uint32 size, uint32 offset

uint32_t readU32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

bool sameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = (*a >= 'a' && *a <= 'z') ? char(*a - 32) : *a;
        char y = (*b >= 'a' && *b <= 'z') ? char(*b - 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

// A loader may seek past the end of the file (POSIX allows it) and fail only at a later read,
// or never for one that reads until its data ends: an entry reaching beyond the assets (into
// the directory, as the archive tool's verify refuses too, or beyond the file) fails here
// instead, as the seek to its end, with that end position as the offset.
void checkInsideAssets(const PackEntry& e, int64_t assetsEnd) {
    const int64_t end = int64_t(e.offset) + int64_t(e.size);
    if (end <= assetsEnd) return;
    char detail[64];
    std::snprintf(detail, sizeof detail, "Offset: %" PRId64 " Where: %d.", end, 0);
    fatalError(18, detail);
}
} // namespace

void DataSource::open(const char* archive, const char* directory, int flags) {
    close();
    // Paths are joined with '/'; an empty directory is the working directory.
    directoryPath = directory ? directory : "";
    if (!directoryPath.empty() && directoryPath.back() != '/') directoryPath += '/';
    if (!(flags & 1)) {
        archiveMode = 0;
        return;
    }
    FILE* f = openFile(archive, "rb");
    archiveFile = f;
    archivePath = archive;
    archiveMode = 1;
    const int64_t length = fileLength(f);

    uint8_t countBytes[kCountBytes];
    seekFile(f, -kCountBytes, 2);
    readBlock(countBytes, 1, kCountBytes, f);
    const int count = countBytes[0] | (countBytes[1] << 8);

    // Entry i lies directly before entry i - 1, entry 0 directly before the count. A count
    // larger than the file holds fails on the seek to the first entry that would begin before
    // the start of the file (error 18), as reading entry by entry would.
    const int64_t directoryBytes = int64_t(kEntryBytes) * count;
    if (kCountBytes + directoryBytes > length) {
        const long firstOutside = long((length - kCountBytes) / kEntryBytes);
        seekFile(f, -(kCountBytes + kEntryBytes * (firstOutside + 1)), 2);
    }
    if (count == 0) return;
    // One read for the whole directory: a seek per entry refills the stream's buffer each
    // time, which costs over half a second for a full archive.
    std::vector<uint8_t> raw(static_cast<size_t>(directoryBytes));
    seekFile(f, -long(kCountBytes + directoryBytes), 2);
    readBlock(raw.data(), 1, raw.size(), f);
    entries.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        const uint8_t* field = &raw[size_t(directoryBytes - kEntryBytes * (i + 1))];
        PackEntry& e = entries[size_t(i)];
        std::memcpy(e.name, field, 13);
        e.name[13] = 0; // a 13-character name fills its field without a terminator
        e.size = readU32(field + 13);
        e.offset = readU32(field + 17);
    }
    for (const PackEntry& e : entries)
        checkInsideAssets(e, length - kCountBytes - directoryBytes);
}

const char* DataSource::pathFor(const char* name) {
    if (archiveMode) return archivePath.c_str();
    pathBuffer = directoryPath + name;
    return pathBuffer.c_str();
}

// Entry order, entry 0 first: of two equal names the one nearer the end of the file wins.
const PackEntry& DataSource::find(const char* name) {
    for (const PackEntry& e : entries)
        if (sameIgnoringCase(e.name, name)) return e;
    std::string upper = name; // the caller's text is left as it is
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    const std::string detail = "Could not find " + upper + ".";
    fatalError(40, detail.c_str());
    static const PackEntry none{};
    return none;
}

uint32_t DataSource::offsetOf(const char* name) {
    return archiveMode ? find(name).offset : 0;
}

uint32_t DataSource::sizeOf(const char* name) {
    return archiveMode ? find(name).size : 0;
}

void DataSource::close() {
    // Also the destructor, which runs at exit after a fatal error: a failing close is ignored
    // here rather than reported again.
    if (archiveFile) std::fclose(static_cast<FILE*>(archiveFile));
    archiveFile = nullptr;
    entries.clear();
    archiveMode = 0;
    archivePath.clear();
}
