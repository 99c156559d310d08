// Palettes and tables read by name: exactly their size, from the archive or a directory; an
// entry or a file of another size is error 17 naming the asset and both sizes, instead of
// reading on into the next entry or leaving bytes unread.
#include "assets/fixed_assets.h"

#include "archive_bytes.h"
#include "asset_test_support.h"
#include "assets/data_source.h"
#include "assets/files.h"
#include "fatal_line.h"

#include <filesystem>

namespace {

std::string filled(size_t bytes, char c) {
    return std::string(bytes, c);
}

// pal01.cat is 700 bytes and the table after it begins with 'T': a read of 768 would take 68
// of the table's bytes. Col1.map is 800 bytes, trans01.sal exactly a table.
const std::string kAssets = filled(700, 'p') + filled(65536, 'T') + filled(800, 'c');
const std::vector<RawEntry> kEntries = {
    {"pal01.cat", 700, 0}, {"trans01.sal", 65536, 700}, {"Col1.map", 800, 66236}};

void openArchive() {
    dataSource.open(writeArchive("fixed.dat", archiveBytes(kAssets, kEntries, 3)).c_str(), "", 1);
}

} // namespace

TEST(FixedAssets, ExactSizesAreRead) {
    openArchive();
    uint8_t* table = readTableAsset("TRANS01.SAL");
    EXPECT_EQ(std::string(table, table + 65536), filled(65536, 'T'));
    freeBlock(table);
    dataSource.close();

    const std::string dir = tempPath("fixed-dir");
    std::filesystem::create_directories(dir);
    writeBytes(dir + "/pal01.tun", Bytes(768, 7));
    dataSource.open("", dir.c_str(), 0);
    uint8_t* palette = readPaletteAsset("pal01.tun");
    EXPECT_EQ(Bytes(palette, palette + 768), Bytes(768, 7));
    freeBlock(palette);
    dataSource.close();
    std::filesystem::remove_all(dir);
}

TEST(FixedAssetsDeath, ShortOrLongEntriesAndFilesAreError17) {
    EXPECT_FATAL_OUTPUT(
        {
            openArchive();
            readPaletteAsset("pal01.cat");
        },
        errorLine(" 17: Couldn't read file.", "FileName: pal01.cat. Size: 700, not 768."));
    EXPECT_FATAL_OUTPUT(
        {
            openArchive();
            readPaletteAsset("Col1.map");
        },
        errorLine(" 17: Couldn't read file.", "FileName: Col1.map. Size: 800, not 768."));

    const std::string dir = tempPath("fixed-short");
    std::filesystem::create_directories(dir);
    writeBytes(dir + "/trans01.tun", Bytes(65535, 1));
    EXPECT_FATAL_OUTPUT(
        {
            dataSource.open("", dir.c_str(), 0);
            readTableAsset("trans01.tun");
        },
        errorLine(" 17: Couldn't read file.", "FileName: trans01.tun. Size: 65535, not 65536."));
    std::filesystem::remove_all(dir);
}

TEST(FixedAssets, SizesByName) {
    EXPECT_EQ(fixedAssetSize("pal01.cat"), 768u);
    EXPECT_EQ(fixedAssetSize("COL1.MAP"), 768u);
    EXPECT_EQ(fixedAssetSize("taula01.sal"), 65536u);
    EXPECT_EQ(fixedAssetSize("catedral.3ds"), 0u);
    EXPECT_EQ(fixedAssetSize("pal01.ca"), 0u);
}
