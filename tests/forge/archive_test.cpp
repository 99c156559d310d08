// The forge's archive writer and reader: the layout the show's data source reads.
#include "forge/archive.h"
#include "temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
} // namespace

TEST(ForgeArchive, PacksInNameOrderWithEntryZeroBeforeTheCount) {
    TempDir dir("archive");
    std::filesystem::create_directories(dir / "in");
    writeFile(dir / "in/b.txt", "BB");
    writeFile(dir / "in/A.txt", "a");
    writeFile(dir / "in/thirteen1.gif", "0123"); // 13 characters: no terminating zero
    std::string error;
    ASSERT_TRUE(packDirectoryInto(dir / "in", dir / "out.dat", error)) << error;

    Archive archive;
    ASSERT_TRUE(readArchive(dir / "out.dat", archive, error)) << error;
    // Byte order of names: upper-case letters before lower-case ones.
    ASSERT_EQ(archive.entries.size(), 3u);
    EXPECT_EQ(archive.entries[0].name, "A.txt");
    EXPECT_EQ(archive.entries[1].name, "b.txt");
    EXPECT_EQ(archive.entries[2].name, "thirteen1.gif");
    EXPECT_EQ(archive.entries[1].offset, 1u);
    EXPECT_EQ(archive.entries[2].offset, 3u);
    const std::vector<uint8_t>& b = archive.bytes;
    ASSERT_EQ(b.size(), 7u + 3 * 21 + 2);
    EXPECT_EQ(b[b.size() - 2], 3);
    EXPECT_EQ(b[b.size() - 1], 0);
    EXPECT_EQ(std::string(b.end() - 23, b.end() - 23 + 5), "A.txt"); // entry 0
    const ArchiveEntry* e = archive.find("THIRTEEN1.GIF");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(archive.data(*e), archive.data(*e) + e->size), "0123");
    EXPECT_EQ(archive.find("missing.gif"), nullptr);
}

TEST(ForgeArchive, RefusesWhatTheFormatCannotHold) {
    TempDir dir("archive-bad");
    std::filesystem::create_directories(dir / "in");
    writeFile(dir / "in/fourteen12.gif", "x");
    std::string error;
    EXPECT_FALSE(packDirectoryInto(dir / "in", dir / "out.dat", error));
    EXPECT_NE(error.find("1 to 13 characters"), std::string::npos) << error;

    // A count that claims more entries than the file holds, and an entry past the data.
    Archive archive;
    writeFile(dir / "count.dat", std::string("\x05\x00", 2));
    EXPECT_FALSE(readArchive(dir / "count.dat", archive, error));
    std::string entry(21, '\0');
    entry[0] = 'a';
    entry[13] = 9; // size 9 with no data before the directory
    writeFile(dir / "outside.dat", entry + std::string("\x01\x00", 2));
    EXPECT_FALSE(readArchive(dir / "outside.dat", archive, error));
    EXPECT_NE(error.find("outside"), std::string::npos) << error;
}
