/*
 * Reads a packed archive whole and checks its trailing directory, and builds such an archive from
 * a folder's regular files. readArchive keeps the file's bytes and records each entry's name, size
 * and offset, so data() can point straight into them. packDirectoryInto lays the files end to end
 * and then appends the directory in the layout that readArchive parses.
 */
#include "forge/archive.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// An entry is the 13-byte name followed by two 4-byte little-endian fields, size then offset.
constexpr size_t kEntryBytes = 21;
constexpr size_t kNameBytes = 13;

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Letter case is ignored for A-Z only; every other byte must match exactly.
bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

} // namespace

// A linear scan, so among names that differ only by case, the earliest entry wins.
const ArchiveEntry* Archive::find(const std::string& name) const {
    for (const ArchiveEntry& e : entries)
        if (sameName(e.name, name)) return &e;
    return nullptr;
}

bool readArchive(const std::string& path, Archive& archive, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    archive.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    archive.entries.clear();
    const std::vector<uint8_t>& b = archive.bytes;
    if (b.size() < 2) {
        error = path + ": too short for an archive";
        return false;
    }
    // The count is the file's last two bytes, low byte first. The check below makes sure that this
    // many entries, plus the count itself, fit in the file.
    const size_t count = size_t(b[b.size() - 2]) | size_t(b[b.size() - 1]) << 8;
    if (count * kEntryBytes + 2 > b.size()) {
        error = path + ": the directory claims more entries than the file holds";
        return false;
    }
    const size_t dataEnd = b.size() - 2 - count * kEntryBytes;
    for (size_t i = 0; i < count; ++i) {
        // Entries run backwards from the count. In a 100-byte file with two entries, entry 0
        // starts at byte 77 and entry 1 at byte 56, and the data ends at 56.
        const uint8_t* e = b.data() + b.size() - 2 - kEntryBytes * (i + 1);
        ArchiveEntry entry;
        const size_t n = std::find(e, e + kNameBytes, 0) - e;
        entry.name.assign(reinterpret_cast<const char*>(e), n);
        entry.size = le32(e + 13);
        entry.offset = le32(e + 17);
        // The sum is done in 64 bits, so a large offset plus size cannot wrap around and slip past
        // the bound.
        if (uint64_t(entry.offset) + entry.size > dataEnd) {
            error = path + ": entry " + entry.name + " lies outside the archive's data";
            return false;
        }
        archive.entries.push_back(std::move(entry));
    }
    return true;
}

bool packDirectoryInto(const std::string& dir, const std::string& archivePath, std::string& error) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(dir, ec))
        if (item.is_regular_file()) names.push_back(item.path().filename().string());
    if (ec) {
        error = "cannot list " + dir + ": " + ec.message();
        return false;
    }
    std::sort(names.begin(), names.end());
    // The count is stored in two bytes, so a directory can describe at most 65535 files.
    if (names.size() > 65535) {
        error = dir + ": more than 65535 files";
        return false;
    }
    std::vector<uint8_t> out;
    std::vector<ArchiveEntry> entries;
    for (const std::string& name : names) {
        if (name.empty() || name.size() > kNameBytes) {
            error = name + ": archive names hold 1 to 13 characters";
            return false;
        }
        std::ifstream in(std::filesystem::path(dir) / name, std::ios::binary);
        if (!in) {
            error = "cannot read " + name;
            return false;
        }
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        // Sizes and offsets are stored as 32-bit values, so all the data must stay within 4 GiB.
        if (out.size() + bytes.size() > 0xFFFFFFFFull) {
            error = "the archive would exceed 4 GiB";
            return false;
        }
        entries.push_back({name, uint32_t(bytes.size()), uint32_t(out.size())});
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // Entry 0 lies directly before the count: write the entries from the last to the first.
    for (size_t i = entries.size(); i-- > 0;) {
        uint8_t name[kNameBytes] = {};
        std::copy(entries[i].name.begin(), entries[i].name.end(), name);
        out.insert(out.end(), name, name + kNameBytes);
        put32(out, entries[i].size);
        put32(out, entries[i].offset);
    }
    out.push_back(uint8_t(entries.size()));
    out.push_back(uint8_t(entries.size() >> 8));
    std::FILE* f = std::fopen(archivePath.c_str(), "wb");
    bool ok = f && std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // A failed close also counts as a failed write, since buffered bytes can be lost there.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) error = "cannot write " + archivePath;
    return ok;
}
