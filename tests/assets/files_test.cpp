// Checked file access and the numbered fatal errors: the exact line, the exit status, and the
// code and detail of every wrapper's failure.
#include "assets/files.h"

#include "fatal_line.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path scratchFile(const char* name, const std::string& content) {
    // Named per process: ctest runs the tests of this file in parallel processes.
    const fs::path p = fs::path(::testing::TempDir()) / (std::to_string(getpid()) + "_" + name);
    std::ofstream(p, std::ios::binary) << content;
    return p;
}

void printHook() {
    std::printf("music stopped\n");
}
void failingHook() {
    fatalError(38, "File not found: velmora.s3m.");
}

TEST(FatalError, PrintsTheNumberedLineAndExitsWithOne) {
    EXPECT_FATAL_OUTPUT(fatalError(0, ""), errorLine("  0: No error founded.", ""));
    // Three places for the number: two blanks before a single digit.
    EXPECT_FATAL_OUTPUT(fatalError(3, "x"), errorLine("  3: Get Dos memory.", "x"));
    EXPECT_FATAL_OUTPUT(fatalError(14, "File: velmora.dat."),
                        errorLine(" 14: Unable to open file.", "File: velmora.dat."));
    EXPECT_FATAL_OUTPUT(fatalError(40, "Could not find X."),
                        errorLine(" 40: Find File Error.", "Could not find X."));
    // The registered hook (the music stop) runs before the line is printed.
    EXPECT_FATAL_OUTPUT((setShutdownHook(printHook), fatalError(1, "")),
                        "music stopped\n" + errorLine("  1: Not enough memory.", ""));
    // A hook that fails itself reports its own error once, not an endless recursion.
    EXPECT_FATAL_OUTPUT((setShutdownHook(failingHook), fatalError(14, "File: a.")),
                        errorLine(" 38: MIDAS Error.", "File not found: velmora.s3m."));
}

TEST(FatalError, CodesOutsideTheTableAreIgnored) {
    ::testing::internal::CaptureStdout();
    fatalError(41, "ignored");
    fatalError(-1, "ignored");
    fatalError(INT16_MIN, "ignored");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(FatalError, TableKeepsItsTexts) {
    // Misspellings are the show's own.
    EXPECT_STREQ(ErrorTable[2], "Map phisical memory.");
    EXPECT_STREQ(ErrorTable[7], "Alocate selector.");
    EXPECT_STREQ(ErrorTable[26], "BitMap isn't compatible with B&W.");
    EXPECT_STREQ(ErrorTable[39], "JOLBERK Video Error.");
}

TEST(CheckedFiles, FailuresGiveTheirCodeAndDetail) {
    const std::string ten = scratchFile("ten.bin", "0123456789").string();
    char buffer[16];

    EXPECT_FATAL_OUTPUT(openFile("/nonexistent/velmora.dat", "rb"),
                        errorLine(" 14: Unable to open file.", "File: /nonexistent/velmora.dat."));
    // A directory is not a file, as on the old platform.
    EXPECT_FATAL_OUTPUT(
        openFile(::testing::TempDir().c_str(), "rb"),
        errorLine(" 14: Unable to open file.", "File: " + ::testing::TempDir() + "."));
    EXPECT_FATAL_OUTPUT(readBlock(nullptr, 1, 1, openFile(ten.c_str(), "rb")),
                        errorLine(" 17: Couldn't read file.", "Can't read into NULL buffer."));
    // The first number is the element size asked for (4), not the count (3).
    EXPECT_FATAL_OUTPUT(readBlock(buffer, 4, 3, openFile(ten.c_str(), "rb")),
                        errorLine(" 17: Couldn't read file.", "Total: 4 Readed: 2."));
    EXPECT_FATAL_OUTPUT(writeBlock(nullptr, 1, 1, openFile("/dev/null", "wb")),
                        errorLine(" 16: Couldn't write to file.", "Can't write a NULL buffer."));
    EXPECT_FATAL_OUTPUT(
        {
            FILE* full = openFile("/dev/full", "wb");
            std::setvbuf(full, nullptr, _IONBF, 0);
            writeBlock(buffer, 8, 2, full);
        },
        errorLine(" 16: Couldn't write to file.", "Total: 8 Writed: 0."));
    // Buffered bytes that cannot be written fail when the file is closed.
    EXPECT_FATAL_OUTPUT(
        {
            FILE* full = openFile("/dev/full", "wb");
            writeBlock(buffer, 1, 1, full);
            closeFile(full);
        },
        errorLine(" 15: Unable to close file.", ""));
    EXPECT_FATAL_OUTPUT(seekFile(openFile(ten.c_str(), "rb"), -5, 0),
                        errorLine(" 18: Couldn't seek on file.", "Offset: -5 Where: 0."));
    EXPECT_FATAL_OUTPUT(
        {
            int fds[2];
            (void)pipe(fds);
            fileLength(fdopen(fds[0], "rb"));
        },
        errorLine(" 18: Couldn't seek on file.", "Offset: 0 Where: 2."));
}

TEST(CheckedFiles, ReadsSeeksAndLengthsThatSucceed) {
    const std::string ten = scratchFile("ten.bin", "0123456789").string();
    FILE* f = openFile(ten.c_str(), "rb");
    char buffer[4] = {'x', 'x', 'x', 'x'};
    seekFile(f, 3, 0);
    EXPECT_EQ(fileLength(f), 10);
    EXPECT_EQ(std::ftell(f), 3); // the position is kept
    readBlock(buffer, 2, 2, f);
    EXPECT_EQ(std::string(buffer, 4), "3456");
    seekFile(f, 0, 2);
    readBlock(buffer, 4, 0, f); // 0 elements at the end: nothing read, nothing reported
    EXPECT_EQ(std::string(buffer, 4), "3456");
    seekFile(f, -1, 1);
    readBlock(buffer, 1, 1, f);
    EXPECT_EQ(buffer[0], '9');
    closeFile(f);
}

TEST(CheckedFiles, FileExistsNeverReports) {
    EXPECT_TRUE(fileExists(scratchFile("here.txt", "x").c_str()));
    EXPECT_FALSE(fileExists("/nonexistent/Catedral.dat"));
    EXPECT_FALSE(fileExists(::testing::TempDir().c_str()));
}

TEST(Memory, AllocatesOrEndsWithErrorOne) {
    auto* p = static_cast<uint8_t*>(allocBlock(4, 1000));
    std::memset(p, 7, 4000);
    freeBlock(p);
    freeBlock(allocBlock(1, 0));
    freeBlock(nullptr);
    // A size that does not fit in memory is not handed back as a null pointer.
    EXPECT_FATAL_OUTPUT(allocBlock(SIZE_MAX / 2, 4), errorLine("  1: Not enough memory.", ""));
}

} // namespace
