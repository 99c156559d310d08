#pragma once
// The show's packed archive as the tools see it: read its directory, check it, build one from
// a directory of files and unpack it again. Failures come back as a reason in `error` (the
// tools print it); the show's fatal errors are not used here.
//
// Layout (little-endian): the assets' bytes, then N entries of 21 bytes stored backwards
// (entry 0 directly before the count, entry 1 before it, ...), then N as a uint16. An entry is
// a 13-byte name (zero-padded; a 13-character name has no terminator), the uint32 size and the
// uint32 offset of the asset. Path files (".a") hold 16-byte keys inside the archive and
// 14-byte keys as separate files: packing widens them, extracting narrows them back.
#include <cstdint>
#include <string>
#include <vector>

namespace packtool {

constexpr size_t kArchiveNameBytes = 13;
constexpr size_t kArchiveEntryBytes = 21;
constexpr size_t kArchiveMaxEntries = 65535;

struct ArchiveEntry {
    std::string name; // the bytes up to the first zero, at most 13
    uint32_t size = 0;
    uint32_t offset = 0;
};

struct ArchiveIndex {
    uint64_t fileLength = 0;
    uint64_t directoryStart = 0;       // the first byte of the entries: the end of the assets
    std::vector<ArchiveEntry> entries; // entry 0 (the one nearest the end of the file) first
};

// ASCII letters compared without case, as the show looks names up.
bool sameNameIgnoringCase(const std::string& a, const std::string& b);

// Reads the directory; fails only when the file is too short for its count.
bool readArchiveIndex(const std::string& archivePath, ArchiveIndex& index, std::string& error);

// readArchiveIndex, then: every entry inside the assets' bytes, every name usable as a file
// name, no two names equal ignoring case, every path file of the 16-byte key layout.
bool verifyArchive(const std::string& archivePath, ArchiveIndex& index, std::string& error);

// Every regular file of `dir` (the archive itself excepted), in byte order of their names.
// The same files always give the same bytes. The archive is written to a temporary file
// beside it and renamed into place, so a failed pack leaves no half-written archive; a path
// that names something other than a regular file (a device, a pipe) is refused.
bool packDirectory(const std::string& dir, const std::string& archivePath, std::string& error);

// Writes every entry of a verified archive as a file of `dir` (created if missing).
bool extractArchive(const std::string& archivePath, const std::string& dir, std::string& error);

} // namespace packtool
