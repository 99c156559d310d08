#pragma once
// What every fuzz target shares: the input as a file, and a numbered fatal error as a normal
// end of the input.
//
//   FuzzFile file;                 an anonymous in-memory file with a path the readers open
//   file.write(data, size)         replaces its contents with the input
//   endsOrFails([&] { ... })       runs a reader; a fatalError ends it quietly and returns true
//   asArchive(data, size, name)    the input as the single asset `name` of an archive
//
// A fatal error calls the shutdown hook before it prints and exits: the hook installed here
// throws instead, so the reader unwinds to endsOrFails and the next input runs in the same
// process. Readers must therefore release what they hold on that path (a file guard, owned
// buffers), or the leak checker reports it.
#include "assets/files.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

struct FatalEnd {};

[[noreturn]] inline void throwFatalEnd() {
    throw FatalEnd{};
}

// True when the reader ended in a fatal error, false when it returned.
template <class Reader> bool endsOrFails(Reader&& reader) {
    setShutdownHook(throwFatalEnd); // fatalError clears the hook before calling it
    bool failed = false;
    try {
        reader();
    } catch (const FatalEnd&) {
        failed = true;
    }
    setShutdownHook(nullptr);
    return failed;
}

// Every open of path() starts at offset 0 of the same bytes: /proc/self/fd/N opens the
// memory file anew rather than sharing a position.
class FuzzFile {
  public:
    FuzzFile() {
        descriptor = memfd_create("velmora-fuzz", 0);
        if (descriptor < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        filePath = "/proc/self/fd/" + std::to_string(descriptor);
    }
    ~FuzzFile() { close(descriptor); }
    FuzzFile(const FuzzFile&) = delete;
    FuzzFile& operator=(const FuzzFile&) = delete;

    void write(const uint8_t* data, size_t size) {
        if (ftruncate(descriptor, 0) != 0 || pwrite(descriptor, data, size, 0) != ssize_t(size)) {
            std::perror("fuzz input");
            std::abort();
        }
    }
    const char* path() const { return filePath.c_str(); }

  private:
    int descriptor;
    std::string filePath;
};

// The input as the single asset `name` of an archive: its bytes, one 21-byte entry, the count.
inline std::string asArchive(const uint8_t* data, size_t size, const std::string& name) {
    std::string out(reinterpret_cast<const char*>(data), size);
    std::string entry = name;
    entry.resize(13, '\0');
    for (int k = 0; k < 4; ++k)
        entry += char(uint32_t(size) >> (8 * k));
    entry += std::string(4, '\0'); // offset 0
    return out + entry + char(1) + char(0);
}
