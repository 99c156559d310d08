#pragma once
// The archive check: every manifest entry looked up in an archive and its bytes checked for
// its kind (pictures: a GIF of the exact size; fonts: the colour-5 marker, cells of at least the
// smallest size, all 80 glyphs inked; palettes: 768 bytes of 0..63; tables: 65536 bytes;
// models: one 3DS main chunk as long as the entry; paths: a key count matching the length;
// text: credits that end with "END", at most 200 lines of at most 255 characters).
//
//   loadArchive(path, archive, error)  the directory and the bytes of a packed archive
//   PackedArchive::find(name)        first entry whose name matches ignoring ASCII case
//   checkArchive(archive, entries)   problems (one line each: "missing: ..." or
//                                    "wrong: ..."), the ready entries found good, the names
//                                    still to come
//   checkAsset(entry, bytes, size)   one asset; empty when good, else what is wrong
//   formatToCome(report)             the one line listing what is still to come
#include "forge/manifest.h"
#include "pack/archive.h"

#include <string>
#include <vector>

namespace forge {

struct PackedArchive {
    packtool::ArchiveIndex index;
    std::vector<uint8_t> bytes;

    const packtool::ArchiveEntry* find(const std::string& name) const;
};

bool loadArchive(const std::string& path, PackedArchive& archive, std::string& error);

struct CheckReport {
    std::vector<std::string> problems;
    int good = 0;
    std::vector<std::string> toCome;
};

CheckReport checkArchive(const PackedArchive& archive, const std::vector<ManifestEntry>& entries);
std::string checkAsset(const ManifestEntry& entry, const uint8_t* bytes, size_t size);
std::string formatToCome(const CheckReport& report);

} // namespace forge
