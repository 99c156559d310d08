#pragma once
// The show's packed archive, as the forge reads and (until velmora-pack takes over in the data
// build) writes it: the assets' bytes, then a directory of 21-byte entries (13-byte name
// padded with zeros, uint32 size, uint32 offset) stored backwards, entry 0 directly before the
// final uint16 count. Little-endian.
//
//   readArchive(path, archive, error)   every entry checked to lie inside the file's data
//   Archive::find(name)                 first entry whose name matches ignoring ASCII case, or
//                                       nullptr; Archive::data(entry) its bytes
//   packDirectoryInto(dir, archivePath, error)
//                                       every regular file of dir, in byte order of names
//                                       (never the directory's own order), contiguous from
//                                       offset 0; names of 1..13 characters
#include <cstdint>
#include <string>
#include <vector>

struct ArchiveEntry {
    std::string name;
    uint32_t size = 0;
    uint32_t offset = 0;
};

struct Archive {
    std::vector<uint8_t> bytes;
    std::vector<ArchiveEntry> entries;

    const ArchiveEntry* find(const std::string& name) const;
    const uint8_t* data(const ArchiveEntry& e) const { return bytes.data() + e.offset; }
};

bool readArchive(const std::string& path, Archive& archive, std::string& error);
bool packDirectoryInto(const std::string& dir, const std::string& archivePath, std::string& error);
