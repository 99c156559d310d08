// The data source: the backwards directory before the count, case-insensitive lookups where
// the entry nearest the end wins, directory mode paths, and damaged archives ending in the
// numbered error of the failing seek.
#include "assets/data_source.h"

#include "archive_bytes.h"
#include "fatal_line.h"
#include "support/show_data.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(DataSource, FindsNamesIgnoringCaseNearestTheEndFirst) {
    const std::vector<RawEntry> entries = {
        {"catedral.3ds", 5, 0},
        {"abcdefghijklm", 3, 5},                   // 13 characters, no terminator
        {std::string("pal01.spi\0XYZ", 13), 2, 8}, // bytes after the terminator are not name
        {"CATEDRAL.3DS", 9, 1},                    // farther from the end: loses
    };
    const std::string path =
        writeArchive("lookups.dat", archiveBytes("0123456789", entries, int(entries.size())));
    DataSource source;
    source.open(path.c_str(), "", 1);
    ASSERT_TRUE(source.isArchive());
    EXPECT_EQ(source.entryCount(), 4);
    EXPECT_STREQ(source.pathFor("Foc1.gif"), path.c_str());

    struct Case {
        const char* name;
        uint32_t offset, size;
    };
    for (const Case& c :
         {Case{"CATEDRAL.3DS", 0, 5}, Case{"Catedral.3ds", 0, 5}, Case{"abcdefghijklm", 5, 3},
          Case{"ABCDEFGHIJKLM", 5, 3}, Case{"Pal01.SPI", 8, 2}}) {
        EXPECT_EQ(source.offsetOf(c.name), c.offset) << c.name;
        EXPECT_EQ(source.sizeOf(c.name), c.size) << c.name;
    }
    EXPECT_FATAL_OUTPUT(source.offsetOf("abcdefghijkl"),
                        errorLine(" 40: Find File Error.", "Could not find ABCDEFGHIJKL."));
    EXPECT_FATAL_OUTPUT(source.sizeOf("pal01.spiXYZ"),
                        errorLine(" 40: Find File Error.", "Could not find PAL01.SPIXYZ."));
}

TEST(DataSource, EmptyArchiveFindsNothing) {
    const std::string path = writeArchive("empty.dat", std::string(2, '\0'));
    DataSource source;
    source.open(path.c_str(), "", 1);
    EXPECT_EQ(source.entryCount(), 0);
    EXPECT_FATAL_OUTPUT(source.offsetOf("catedral.3ds"),
                        errorLine(" 40: Find File Error.", "Could not find CATEDRAL.3DS."));
}

TEST(DataSource, DirectoryModeJoinsPathsAndKnowsNoSizes) {
    struct Case {
        const char* directory;
        const char* path;
    };
    for (const Case& c : {Case{"/data/tex", "/data/tex/Foc1.gif"},
                          Case{"/data/tex/", "/data/tex/Foc1.gif"}, Case{"", "Foc1.gif"}}) {
        DataSource source;
        source.open("", c.directory, 0);
        EXPECT_FALSE(source.isArchive());
        EXPECT_STREQ(source.pathFor("Foc1.gif"), c.path) << c.directory;
        EXPECT_EQ(source.offsetOf("no such file"), 0u);
        EXPECT_EQ(source.sizeOf("Foc1.gif"), 0u);
    }
}

TEST(DataSource, DamagedArchivesEndInTheNumberedError) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string detail; // a failed seek: error 18
    };
    const Case cases[] = {
        {"one byte", std::string(1, '\0'), "Offset: -2 Where: 2."},
        // Count 3 with one entry: entry 1 would begin 44 bytes before the end of 23.
        {"count too large", archiveBytes("", {{"a.gif", 0, 0}}, 3), "Offset: -44 Where: 2."},
        // The asset would end at 30 in a file of 4 + 21 + 2 = 27 bytes.
        {"entry beyond the end", archiveBytes("abcd", {{"a.gif", 10, 20}}, 1),
         "Offset: 30 Where: 0."},
        // The assets end at 4, where the directory begins; the archive tool refuses it too.
        {"entry overlapping the directory", archiveBytes("abcd", {{"a.gif", 4, 2}}, 1),
         "Offset: 6 Where: 0."},
        {"size wrapping past 4 GiB", archiveBytes("abcd", {{"a.gif", 0xFFFFFFFFu, 2}}, 1),
         "Offset: 4294967297 Where: 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = writeArchive("damaged.dat", c.bytes);
        DataSource source;
        EXPECT_FATAL_OUTPUT(source.open(path.c_str(), "", 1),
                            errorLine(" 18: Couldn't seek on file.", c.detail));
    }
    DataSource source;
    EXPECT_FATAL_OUTPUT(source.open("/nonexistent/velmora.dat", "", 1),
                        errorLine(" 14: Unable to open file.", "File: /nonexistent/velmora.dat."));
}

// The show itself: a damaged archive in its data directory ends it before any scene loads.
TEST(DataSource, TheShowEndsOnADamagedArchive) {
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("damaged_show_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "velmora.dat", std::ios::binary)
        << archiveBytes("abcd", {{"Foc1.gif", 10, 20}}, 1);
    putTestModule(dir);
    const std::string command = std::string(VELMORA_BIN) +
                                " --headless --resolution 320 --quit-after 2 --data " +
                                dir.string() + " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char buf[256];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, got);
    const int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(out, errorLine(" 18: Couldn't seek on file.", "Offset: 30 Where: 0."));
    fs::remove_all(dir);
}

// --dev DIR: the assets are DIR's own files, and a scene whose marker file is missing from the
// working directory computes its tables into DIR while it is set up.
TEST(DataSource, TheShowInDevelopmentModeComputesMissingTablesIntoItsDirectory) {
    const fs::path data = fs::path(VELMORA_BUILD_DIR) / "data";
    if (!fs::exists(data / "assets" / "trans01.gn") || !fs::exists(data / "velmora.s3m"))
        GTEST_SKIP() << "the forged data is not built";
    const fs::path work = fs::path(::testing::TempDir()) / ("dev_mode_" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    fs::copy(data / "assets", work / "assets");
    fs::remove(work / "assets" / "trans01.gn");
    const std::string command = "cd " + work.string() + " && " + VELMORA_BIN +
                                " --headless --resolution 320 --quit-after 1 --data " +
                                data.string() + " --dev assets > out.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream made(work / "assets" / "trans01.gn", std::ios::binary),
        shipped(data / "assets" / "trans01.gn", std::ios::binary);
    const std::string a{std::istreambuf_iterator<char>(made), {}},
        b{std::istreambuf_iterator<char>(shipped), {}};
    EXPECT_EQ(a.size(), 65536u);
    EXPECT_TRUE(a == b);
    fs::remove_all(work);
}

} // namespace
