#pragma once
// Checked file access, the numbered fatal errors and the allocation helpers.
//
// Every failure of file access is fatal: the wrapper formats a detail text, and fatalError
// calls the registered shutdown hook (the music stop), prints
//     " ■ ERROR %3d: %s %s\n"   (code, ErrorTable text, detail)
// on standard output and ends the process with exit status 1. A caller can rely on a wrapper
// having succeeded when it returns. Codes outside 0..40 are ignored and the caller goes on.
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int kErrorCount = 41;
extern const char* const ErrorTable[kErrorCount];

// The block character the old console printed as 0xFE, in UTF-8.
constexpr const char* kConsoleBlock = "\xE2\x96\xA0";

// The hook (the music stop) runs once, before the line is printed. A hook that throws or
// jumps instead of returning takes the error over: nothing is printed and the process goes
// on (the archive tool reports it in its own words, the fuzz targets take the next input).
void setShutdownHook(void (*hook)());
void fatalError(int16_t code, const char* detail);
// Text was written to standard output without ending its line (the development mode's
// "PreCalculating"): an error line printed before it ends starts a line of its own.
void noteOpenConsoleLine(bool open);
// While the hook runs: the error's text and detail as the line would print them, without
// the block and the number ("File should be a GIF. FileName: x.gif.").
const char* pendingFatalError();

// mode: "rb", "wb" or "rt"; failure: 14 "File: %s.". A directory is not a file (error 14).
FILE* openFile(const char* path, const char* mode);
void closeFile(FILE* handle);                                                        // 15
void readBlock(void* buffer, size_t elementSize, size_t count, FILE* handle);        // 17
void writeBlock(const void* buffer, size_t elementSize, size_t count, FILE* handle); // 16
void seekFile(FILE* handle, long offset, int whence); // 18; whence 0 start, 1 current, 2 end
int32_t fileLength(FILE* handle);  // keeps the position; 18, also for files of 2 GiB or more
bool fileExists(const char* name); // never reports; false for a directory

// Closes a file that a fatal error leaves open when the error does not end the process (the
// fuzz targets' shutdown hook throws). A reader takes it back with release() and closes the
// file itself, with the check, on its normal path.
class FileGuard {
  public:
    explicit FileGuard(FILE* handle) : file(handle) {}
    ~FileGuard() {
        if (file) std::fclose(file);
    }
    FileGuard(const FileGuard&) = delete;
    FileGuard& operator=(const FileGuard&) = delete;
    FILE* release() {
        FILE* f = file;
        file = nullptr;
        return f;
    }

  private:
    FILE* file;
};

// Unlike the old helper, a failed allocation (or a size x count that overflows) ends the show
// with error 1 rather than handing back a null pointer. Contents are undefined.
void* allocBlock(size_t elementSize, size_t count);
void freeBlock(void* pointer);
