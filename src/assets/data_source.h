#pragma once
// The DataSource: where every asset of the show is found by name.
//
// Archive mode: one packed file whose directory of 21-byte entries (13-byte name, uint32 size,
// uint32 offset) is stored backwards before a final uint16 count. Directory mode (development):
// every asset is a file of its own in a directory.
//
//   open(archive, directory, flags)  flags bit 0: archive mode
//   pathFor(name)                    the file to open: the archive, or directory/name
//   offsetOf(name), sizeOf(name)     where the asset starts and how long it is (0 in directory
//                                    mode); an unknown name is fatal error 40
//   isArchive(), entryCount(), close()
//
// Every entry must lie inside the assets' bytes, before the directory: a damaged archive ends
// the show when it is opened (error 18 or 17), not when an asset is read. Names of entries are only
// compared, never used as file system paths. In directory mode the directory is joined with '/'.
#include <cstdint>
#include <string>
#include <vector>

struct PackEntry {
    char name[14]; // up to 13 characters and a terminator
    uint32_t size;
    uint32_t offset;
};

class DataSource {
  public:
    ~DataSource() { close(); }
    void open(const char* archivePath, const char* directoryPath, int flags);
    const char* pathFor(const char* name);
    uint32_t offsetOf(const char* name);
    uint32_t sizeOf(const char* name);
    bool isArchive() const { return archiveMode != 0; }
    int32_t entryCount() const { return int32_t(entries.size()); }
    void close();

  private:
    const PackEntry& find(const char* name);

    void* archiveFile = nullptr; // FILE*, kept open until close
    std::vector<PackEntry> entries;
    int32_t archiveMode = 0;
    std::string archivePath;
    std::string directoryPath;
    std::string pathBuffer;
};

extern DataSource dataSource;
