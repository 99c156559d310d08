/*
 * Wraps file access, allocation and error reporting so that every failure becomes a numbered fatal
 * error. Each wrapper writes its detail into one shared buffer and passes it, with its code, to
 * fatalError. fatalError stores the pending text, runs the shutdown hook at most once, prints the
 * error line and exits with status 1. The directory check makes openFile fail on a directory, and
 * fileExists return false for one.
 */
#include "assets/files.h"

#include <cstdlib>
#include <sys/stat.h>

const char* const ErrorTable[kErrorCount] = {
    "No error founded.",
    "Not enough memory.",
    "Map phisical memory.",
    "Get Dos memory.",
    "Free Dos memory.",
    "Resize Dos memory.",
    "Get selector linear address.",
    "Alocate selector.",
    "Free selector.",
    "Set Base-Memory of Selector.",
    "Set Limit-Memory-Size of Selector.",
    "Set Rights of Selector.",
    "Init Selector.",
    "Simulate Real-Mode Interrupt.",
    "Unable to open file.",
    "Unable to close file.",
    "Couldn't write to file.",
    "Couldn't read file.",
    "Couldn't seek on file.",
    "Can't free a NULL pointer.",
    "Can't set interrupt vector.",
    "File should be a GIF.",
    "Wrong GIF structure.",
    "Can't free Selector 0.",
    "BitMap isn't 8 Bits Per Pixel.",
    "BitMap is empty.",
    "BitMap isn't compatible with B&W.",
    "B&W is empty.",
    "Wrong B&W structure.",
    "B&W incorrect version.",
    "Can't set VESA 2.0 Mode.",
    "Initializing VESA 2.0 Driver.",
    "S3D Error.",
    "Paint Context Error.",
    "3DS Error.",
    "Timer Handler Set.",
    "Timer Handler Restore.",
    "TVisualize.",
    "MIDAS Error.",
    "JOLBERK Video Error.",
    "Find File Error.",
};

namespace {
void (*shutdownHook)() = nullptr;
// Shared by every wrapper and filled just before fail, so it only ever holds the latest failure's
// detail.
char detailText[512];
// Filled before the hook runs, so pendingFatalError can read it from inside the hook; snprintf
// cuts any longer text to fit.
char pendingText[600];
bool openConsoleLine = false; // see noteOpenConsoleLine

[[noreturn]] void fail(int16_t code) {
    fatalError(code, detailText);
    std::abort(); // unreachable: codes 14..18 and 1 always end the process
}

// The old platform could not open a directory as a file; POSIX fopen can, and the first read
// would then fail far from the cause. A directory is therefore not a file here.
bool isDirectory(FILE* f) {
    // Asks about the stream that is already open, through its descriptor, rather than looking the
    // path up again.
    struct stat info;
    return fstat(fileno(f), &info) == 0 && S_ISDIR(info.st_mode);
}
} // namespace

void setShutdownHook(void (*hook)()) {
    shutdownHook = hook;
}

const char* pendingFatalError() {
    return pendingText;
}

void noteOpenConsoleLine(bool open) {
    openConsoleLine = open;
}

void fatalError(int16_t code, const char* detail) {
    // Checked before ErrorTable is indexed: a negative code or one above 40 returns without
    // printing anything.
    if (code < 0 || code > 40) return;
    std::snprintf(pendingText, sizeof pendingText, "%s %s", ErrorTable[code], detail ? detail : "");
    // The hook runs once: a failure inside it reports its own error instead of looping.
    if (void (*hook)() = shutdownHook) {
        // Cleared before the call, so a fatalError raised inside the hook finds no hook and goes
        // straight to printing.
        shutdownHook = nullptr;
        hook();
    }
    // Ends the half-written console line so that the error line starts at the left margin.
    if (openConsoleLine) std::printf("\n");
    std::printf(" %s ERROR %3d: %s %s\n", kConsoleBlock, code, ErrorTable[code],
                detail ? detail : "");
    std::fflush(stdout);
    std::exit(1);
}

FILE* openFile(const char* path, const char* mode) {
    // "rt" is the old text mode; on POSIX text and binary reads are the same.
    const char* m = (mode && mode[0] == 'r' && mode[1] == 't') ? "r" : mode;
    // A null path or a null mode is reported as a failed open without calling fopen.
    FILE* f = (path && m) ? std::fopen(path, m) : nullptr;
    if (f && isDirectory(f)) {
        std::fclose(f);
        f = nullptr;
    }
    if (!f) {
        // A null path prints as an empty name, "File: .".
        std::snprintf(detailText, sizeof detailText, "File: %s.", path ? path : "");
        fail(14);
    }
    return f;
}

void closeFile(FILE* handle) {
    if (std::fclose(handle) != 0) {
        // Cleared so that the line carries no detail left over from an earlier wrapper.
        detailText[0] = 0;
        fail(15);
    }
}

void readBlock(void* buffer, size_t elementSize, size_t count, FILE* handle) {
    // Tested before the zero-count shortcut, so a null buffer is fatal even when nothing would be
    // read.
    if (!buffer) {
        std::snprintf(detailText, sizeof detailText, "Can't read into NULL buffer.");
        fail(17);
    }
    // A request for no bytes succeeds without touching the stream.
    if (count == 0 || elementSize == 0) return;
    size_t got = std::fread(buffer, elementSize, count, handle);
    // fread counts whole elements, so readBlock(buf, 4, 10, f) returning 7 prints "Total: 4
    // Readed: 7.".
    if (got < count) {
        // The first number is the element size asked for, as the old reporter printed it.
        std::snprintf(detailText, sizeof detailText, "Total: %d Readed: %d.", int(elementSize),
                      int(got));
        fail(17);
    }
}

void writeBlock(const void* buffer, size_t elementSize, size_t count, FILE* handle) {
    if (!buffer) {
        std::snprintf(detailText, sizeof detailText, "Can't write a NULL buffer.");
        fail(16);
    }
    if (count == 0 || elementSize == 0) return;
    size_t put = std::fwrite(buffer, elementSize, count, handle);
    // Reported in the same form as a short read: the element size, then the number of whole
    // elements written.
    if (put < count) {
        std::snprintf(detailText, sizeof detailText, "Total: %d Writed: %d.", int(elementSize),
                      int(put));
        fail(16);
    }
}

void seekFile(FILE* handle, long offset, int whence) {
    // Maps whence 0, 1 and 2 to SEEK_SET, SEEK_CUR and SEEK_END; the range is tested before the
    // array is indexed, and a bad whence is printed as given.
    static const int origin[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (whence < 0 || whence > 2 || std::fseek(handle, offset, origin[whence]) != 0) {
        std::snprintf(detailText, sizeof detailText, "Offset: %d Where: %d.", int(offset), whence);
        fail(18);
    }
}

int32_t fileLength(FILE* handle) {
    // Saved so that the position can be restored after the seek to the end.
    long position = std::ftell(handle);
    if (std::fseek(handle, 0, SEEK_END) != 0) {
        std::snprintf(detailText, sizeof detailText, "Offset: %d Where: %d.", 0, 2);
        fail(18);
    }
    long length = std::ftell(handle);
    if (length < 0 || length > INT32_MAX) { // the length is an int32: no silent wrap
        std::snprintf(detailText, sizeof detailText, "Offset: %d Where: %d.", 0, 2);
        fail(18);
    }
    // A negative position means ftell already failed before the seek; a failed restore reports the
    // saved position with whence 0.
    if (position < 0 || std::fseek(handle, position, SEEK_SET) != 0) {
        std::snprintf(detailText, sizeof detailText, "Offset: %d Where: %d.", int(position), 0);
        fail(18);
    }
    return int32_t(length);
}

bool fileExists(const char* name) {
    // A file that cannot be opened is simply absent; nothing is reported.
    FILE* f = name ? std::fopen(name, "r") : nullptr;
    if (!f) return false;
    const bool file = !isDirectory(f);
    std::fclose(f);
    return file;
}

void* allocBlock(size_t elementSize, size_t count) {
    // Tested before the multiplication can wrap; an elementSize of 0 skips the test and asks for 0
    // bytes.
    if (elementSize != 0 && count > SIZE_MAX / elementSize) {
        detailText[0] = 0;
        fail(1);
    }
    size_t bytes = elementSize * count;
    // malloc(0) may return null, so a zero request takes one byte; a null pointer then always
    // means a real failure.
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) {
        detailText[0] = 0;
        fail(1);
    }
    return p;
}

void freeBlock(void* pointer) {
    std::free(pointer);
}
