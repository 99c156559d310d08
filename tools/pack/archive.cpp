/*
 * Packs a directory of files into one archive, reads back its index, verifies it and extracts it
 * again. The archive holds the files' bytes back to back from offset 0. After them comes a
 * directory of fixed-size entries (name, size, offset) in reverse order, then a 16-bit
 * little-endian entry count at the very end, from which readArchiveIndex finds everything. Path
 * files are widened on packing and narrowed on extraction, and verifyArchive runs that narrowing
 * too. Packing writes into a TemporaryFile that is renamed over the archive only once complete.
 */
#include "pack/archive.h"

#include "common/little_endian.h"

#include "pack/path_keys.h"

#include "assets/fixed_assets.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace packtool {

namespace fs = std::filesystem;

namespace {

// ASCII only: every byte outside a–z, non-ASCII ones included, passes unchanged, so
// case-insensitive comparisons here fold only English letters.
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}

std::string upperName(const std::string& name) {
    std::string s = name;
    for (char& c : s)
        c = upper(c);
    return s;
}

// Reads errno, so it must be called right after the failing call, before anything else can change
// it.
std::string systemError() {
    return std::strerror(errno);
}

// A name from an archive becomes a file name only when it cannot point anywhere else.
bool usableFileName(const std::string& name) {
    // Refuses names that would name the directory itself or its parent, any slash and any control
    // byte. Bytes at 0x80 and above are allowed.
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c == '/' || c < 0x20 || c == 0x7f) return false;
    return true;
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& data, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = path + ": " + systemError();
        return false;
    }
    data.clear();
    uint8_t chunk[65536];
    size_t got;
    // Reads 64 KiB chunks until fread returns 0. ferror then tells a read error apart from end of
    // file.
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        data.insert(data.end(), chunk, chunk + got);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) error = path + ": read failed";
    return ok;
}

bool readRange(FILE* f, uint64_t offset, size_t size, std::vector<uint8_t>& data) {
    // Resizes first, so data has the requested size even when the seek or the read fails.
    data.resize(size);
    if (fseeko(f, off_t(offset), SEEK_SET) != 0) return false;
    // A zero-size range succeeds without reading. Otherwise a short read counts as failure.
    return size == 0 || std::fread(data.data(), 1, size, f) == size;
}

bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& data, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = path + ": " + systemError();
        return false;
    }
    bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose's result counts too, because buffered bytes are written on close and a full disk may
    // only show there.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) error = path + ": write failed";
    return ok;
}

struct SourceFile {
    std::string name;
    fs::path path;
};

bool listSourceFiles(const std::string& dir, const std::string& archivePath,
                     std::vector<SourceFile>& files, std::string& error) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    if (ec) {
        error = dir + ": " + ec.message();
        return false;
    }
    for (; it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        if (fs::equivalent(it->path(), archivePath, ec)) continue; // repacking in place
        files.push_back({it->path().filename().string(), it->path()});
    }
    if (ec) {
        error = dir + ": " + ec.message();
        return false;
    }
    // Byte order (char_traits compares as unsigned char), so every pack gives the same bytes.
    std::sort(files.begin(), files.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });
    if (files.size() > kArchiveMaxEntries) {
        error = dir + ": " + std::to_string(files.size()) + " files, an archive holds at most " +
                std::to_string(kArchiveMaxEntries);
        return false;
    }
    std::set<std::string> seen;
    for (const SourceFile& f : files) {
        if (f.name.size() > kArchiveNameBytes) {
            error = "name longer than 13 characters: " + f.name;
            return false;
        }
        if (!usableFileName(f.name)) {
            error = "name with a control character: " + f.name;
            return false;
        }
        // Names are compared upper-cased, so "WALL.PAL" and "Wall.pal" are refused as a pair. The
        // error names the one that sorts later in byte order, here "Wall.pal".
        if (!seen.insert(upperName(f.name)).second) {
            error = "two names equal ignoring case: " + f.name;
            return false;
        }
    }
    return true;
}

// The archive's bytes go to a temporary file in the same directory; only a complete file is
// renamed over the archive.
class TemporaryFile {
  public:
    bool create(const std::string& finalPath, std::string& error) {
        path_ = finalPath + ".XXXXXX";
        // mkstemp replaces the six X's in place, which is why it gets path_'s writable buffer.
        const int fd = mkstemp(path_.data());
        if (fd < 0) {
            error = finalPath + ": cannot create a temporary file: " + systemError();
            path_.clear();
            return false;
        }
        // mkstemp makes the file private; an archive gets the usual permissions.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        file_ = fdopen(fd, "wb");
        // path_ is kept here, so the destructor removes the empty file mkstemp created.
        if (!file_) {
            ::close(fd);
            error = finalPath + ": " + systemError();
            return false;
        }
        return true;
    }
    FILE* file() const { return file_; }
    bool commit(const std::string& finalPath, std::string& error) {
        // Flushes the stdio buffer and then fsyncs, so the bytes reach the disk before the rename
        // makes them the archive.
        bool ok = std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
        ok = (std::fclose(file_) == 0) && ok;
        file_ = nullptr;
        // rename replaces an existing archive in one step only within one filesystem, which is why
        // the temporary sits beside the archive.
        if (ok) ok = std::rename(path_.c_str(), finalPath.c_str()) == 0;
        if (!ok) {
            error = finalPath + ": cannot write the archive: " + systemError();
            return false;
        }
        // Clearing path_ marks success: the destructor removes the temporary only while a path
        // remains, so every early return in packDirectory leaves nothing behind.
        path_.clear();
        return true;
    }
    ~TemporaryFile() {
        if (file_) std::fclose(file_);
        if (!path_.empty()) std::remove(path_.c_str());
    }

  private:
    std::string path_;
    FILE* file_ = nullptr;
};

} // namespace

bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && upperName(a) == upperName(b);
}

bool readArchiveIndex(const std::string& archivePath, ArchiveIndex& index, std::string& error) {
    index = ArchiveIndex{};
    FILE* f = std::fopen(archivePath.c_str(), "rb");
    if (!f) {
        error = archivePath + ": " + systemError();
        return false;
    }
    struct stat info;
    if (fstat(fileno(f), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(f);
        error = archivePath + ": not a regular file";
        return false;
    }
    index.fileLength = uint64_t(info.st_size);
    std::vector<uint8_t> tail;
    bool ok = index.fileLength >= 2 && readRange(f, index.fileLength - 2, 2, tail);
    if (!ok) {
        std::fclose(f);
        error = archivePath + ": too short to hold an entry count";
        return false;
    }
    // The count is at most 65535, so the directory's byte count below cannot overflow 64 bits.
    const size_t count = le::read16(tail.data());
    const uint64_t directoryBytes = kArchiveEntryBytes * count;
    // A file too short for the directory its count claims is refused before any seek. For example,
    // 5 entries need 5 entries' bytes plus 2, and a 100-byte file with less room than that fails
    // here.
    if (directoryBytes + 2 > index.fileLength) {
        std::fclose(f);
        error = archivePath + ": the count claims " + std::to_string(count) +
                " entries, more than the " + std::to_string(index.fileLength) + "-byte file holds";
        return false;
    }
    index.directoryStart = index.fileLength - 2 - directoryBytes;
    std::vector<uint8_t> raw;
    ok = readRange(f, index.directoryStart, size_t(directoryBytes), raw);
    std::fclose(f);
    if (!ok) {
        error = archivePath + ": cannot read the directory";
        return false;
    }
    index.entries.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // Entries are read from the end backwards. With 3 entries, entry 0 is the last entry
        // before the count and entry 2 the first.
        const uint8_t* e = &raw[directoryBytes - kArchiveEntryBytes * (i + 1)];
        // A name filling every byte of the field has no terminating zero, so strnlen stops at the
        // field's end.
        const size_t length = strnlen(reinterpret_cast<const char*>(e), kArchiveNameBytes);
        index.entries[i].name.assign(reinterpret_cast<const char*>(e), length);
        // The name field starts each entry, then come the size at byte 13 and the offset at byte
        // 17, both 32-bit little-endian.
        index.entries[i].size = le::read32(e + 13);
        index.entries[i].offset = le::read32(e + 17);
    }
    return true;
}

bool verifyArchive(const std::string& archivePath, ArchiveIndex& index, std::string& error) {
    if (!readArchiveIndex(archivePath, index, error)) return false;
    std::set<std::string> seen;
    for (size_t i = 0; i < index.entries.size(); ++i) {
        const ArchiveEntry& e = index.entries[i];
        const std::string where =
            archivePath + ": entry " + std::to_string(i) + " \"" + e.name + "\"";
        // Widened to 64 bits so the sum cannot wrap. In 32 bits, offset 0xFFFFFFF0 plus size 0x20
        // would wrap to 0x10 and pass.
        if (uint64_t(e.offset) + e.size > index.directoryStart) {
            error = where + " (offset " + std::to_string(e.offset) + ", size " +
                    std::to_string(e.size) + ") reaches beyond the assets, which end at " +
                    std::to_string(index.directoryStart);
            return false;
        }
        if (!usableFileName(e.name)) {
            error = where + " is not a usable file name";
            return false;
        }
        if (!seen.insert(upperName(e.name)).second) {
            error = where + " repeats an earlier name (ignoring case)";
            return false;
        }
        // A palette or table of another size: the show would read the wrong bytes.
        if (const uint32_t fixed = fixedAssetSize(e.name); fixed != 0 && e.size != fixed) {
            error = where + " holds " + std::to_string(e.size) + " bytes; the show reads it as " +
                    std::to_string(fixed) + " bytes";
            return false;
        }
    }
    FILE* f = std::fopen(archivePath.c_str(), "rb");
    if (!f) {
        error = archivePath + ": " + systemError();
        return false;
    }
    // A path file is checked by the conversion extract makes: verify refuses what extract
    // would refuse (an empty one included: it has no key count).
    std::vector<uint8_t> data, loose;
    for (size_t i = 0; i < index.entries.size(); ++i) {
        const ArchiveEntry& e = index.entries[i];
        if (!isPathFile(e.name)) continue;
        std::string reason;
        if (!readRange(f, e.offset, e.size, data) || !narrowPathKeys(data, loose, reason)) {
            std::fclose(f);
            error = archivePath + ": path file \"" + e.name + "\" of " + std::to_string(e.size) +
                    " bytes does not hold 16-byte keys";
            return false;
        }
    }
    std::fclose(f);
    return true;
}

bool packDirectory(const std::string& dir, const std::string& archivePath, std::string& error) {
    // The finished archive is renamed into place: over a device or a pipe that would replace
    // the node itself (as root even /dev/full), so only a regular file, or none, is replaced.
    struct stat info;
    // A failing stat means no archive exists yet, and packing goes on.
    if (stat(archivePath.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        error = archivePath + ": not a regular file; the archive is written only as one";
        return false;
    }
    std::vector<SourceFile> files;
    if (!listSourceFiles(dir, archivePath, files, error)) return false;
    TemporaryFile out;
    if (!out.create(archivePath, error)) return false;

    std::vector<ArchiveEntry> entries;
    std::vector<uint8_t> data, packed;
    uint64_t offset = 0;
    for (const SourceFile& source : files) {
        // On any early return from here on, `out`'s destructor closes and deletes the temporary.
        if (!readWholeFile(source.path.string(), data, error)) return false;
        if (isPathFile(source.name)) {
            if (!widenPathKeys(data, packed, error)) {
                error = source.path.string() + ": " + error;
                return false;
            }
            data.swap(packed);
        }
        // Keeps every offset and size within the 32-bit directory fields. The sum is computed in
        // 64 bits, before anything of this file is written.
        if (offset + data.size() > UINT32_MAX) {
            error = source.path.string() + ": the archive would pass 4 GiB";
            return false;
        }
        // An empty file still gets an entry, with its size 0 at the current offset, but writes no
        // bytes.
        if (!data.empty() && std::fwrite(data.data(), 1, data.size(), out.file()) != data.size()) {
            error = archivePath + ": write failed: " + systemError();
            return false;
        }
        entries.push_back({source.name, uint32_t(data.size()), uint32_t(offset)});
        offset += data.size();
    }

    // Backwards: the last entry first, entry 0 directly before the count.
    std::vector<uint8_t> directory(kArchiveEntryBytes * entries.size() + 2, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* e = &directory[kArchiveEntryBytes * (entries.size() - 1 - i)];
        std::memcpy(e, entries[i].name.data(), entries[i].name.size());
        le::put32(e + 13, entries[i].size);
        le::put32(e + 17, entries[i].offset);
    }
    // The count goes last, where readArchiveIndex looks first.
    le::put16(&directory[directory.size() - 2], uint16_t(entries.size()));
    if (std::fwrite(directory.data(), 1, directory.size(), out.file()) != directory.size()) {
        error = archivePath + ": write failed: " + systemError();
        return false;
    }
    return out.commit(archivePath, error);
}

bool extractArchive(const std::string& archivePath, const std::string& dir, std::string& error) {
    ArchiveIndex index;
    // Verifying first means every name is a usable file name, so joining it to dir keeps the file
    // inside dir. It also means every range lies before the directory.
    if (!verifyArchive(archivePath, index, error)) return false;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = dir + ": " + ec.message();
        return false;
    }
    FILE* f = std::fopen(archivePath.c_str(), "rb");
    if (!f) {
        error = archivePath + ": " + systemError();
        return false;
    }
    std::vector<uint8_t> data, loose;
    bool ok = true;
    // Entries are extracted in index order. The first failure stops the loop, and files already
    // written stay in dir.
    for (const ArchiveEntry& e : index.entries) {
        const std::string path = (fs::path(dir) / e.name).string();
        if (!readRange(f, e.offset, e.size, data)) {
            error = archivePath + ": cannot read \"" + e.name + "\"";
            ok = false;
            break;
        }
        if (isPathFile(e.name)) {
            if (!narrowPathKeys(data, loose, error)) {
                error = archivePath + ": \"" + e.name + "\": " + error;
                ok = false;
                break;
            }
            data.swap(loose);
        }
        // Opening with "wb" truncates any existing file of the same name in dir.
        if (!writeWholeFile(path, data, error)) {
            ok = false;
            break;
        }
    }
    std::fclose(f);
    return ok;
}

} // namespace packtool
