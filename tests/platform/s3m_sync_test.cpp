// Sync commands read from the packed patterns of an S3M file, well-formed and malformed.
#include "platform/s3m_sync.h"
#include "sync_module.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

const std::vector<PlacedSync> kMarks = {
    {0, 0, 3, 153}, {0, 0, 1, 1}, {0, 8, 0, 2}, {1, 10, 5, 0x0F}, {1, 63, 7, 0}};

struct Found {
    int pattern, row, channel, number;
    bool operator==(const Found&) const = default;
};

std::vector<Found> found(const SyncTable& table) {
    std::vector<Found> out;
    for (const SyncCommand& c : table.commands)
        out.push_back({c.pattern, c.row, c.channel, c.number});
    return out;
}

// Every command names a whole cell of the file: its command byte is W, its info the number.
void expectConsistent(const std::vector<uint8_t>& file, const SyncTable& table) {
    for (const SyncCommand& c : table.commands) {
        ASSERT_LT(size_t(c.offset) + 1, file.size());
        EXPECT_EQ(file[c.offset], kSyncCommand);
        EXPECT_EQ(file[c.offset + 1], c.number);
    }
}

size_t patternOffset(const std::vector<uint8_t>& file, int pattern) {
    size_t at = 0x60 + (file[0x20] | file[0x21] << 8) + 2 * (file[0x22] | file[0x23] << 8) +
                2 * size_t(pattern);
    return size_t(file[at] | file[at + 1] << 8) * 16;
}

void put16(std::vector<uint8_t>& file, size_t at, uint16_t v) {
    file[at] = uint8_t(v);
    file[at + 1] = uint8_t(v >> 8);
}

TEST(S3mSync, FindsEverySyncCommandByRowInChannelOrder) {
    std::vector<uint8_t> file = syncTestFile(kMarks);
    SyncTable table = scanSyncCommands(file.data(), file.size());
    ASSERT_TRUE(table.isS3m);
    EXPECT_EQ(table.patternCount, 2);
    // The jump (B) on the last row is no sync command.
    std::vector<Found> want = {
        {0, 0, 1, 1}, {0, 0, 3, 153}, {0, 8, 0, 2}, {1, 10, 5, 15}, {1, 63, 7, 0}};
    EXPECT_EQ(found(table), want);
    expectConsistent(file, table);

    SyncRow first = syncRow(table, 0, 0);
    ASSERT_EQ(first.last - first.first, 2);
    EXPECT_EQ(first.first[0].number, 1);
    EXPECT_EQ(first.first[1].number, 153);
    SyncRow empty = syncRow(table, 0, 1);
    EXPECT_EQ(empty.first, empty.last);
    for (auto [pattern, row] : {std::pair{2, 0}, {-1, 0}, {0, 64}, {1000, 3}}) {
        SyncRow none = syncRow(table, pattern, row);
        EXPECT_EQ(none.first, none.last);
    }
}

TEST(S3mSync, StrippingEmptiesOnlyTheSyncCells) {
    std::vector<uint8_t> file = syncTestFile(kMarks);
    SyncTable table = scanSyncCommands(file.data(), file.size());
    std::vector<uint8_t> stripped = file;
    stripSyncCommands(stripped, table);
    EXPECT_TRUE(scanSyncCommands(stripped.data(), stripped.size()).commands.empty());
    size_t changed = 0;
    for (size_t i = 0; i < file.size(); ++i)
        changed += file[i] != stripped[i];
    EXPECT_EQ(changed, 2 * kMarks.size() - 1); // the number of W00 is already 0
}

TEST(S3mSync, MalformedFilesGiveWhatTheyHold) {
    const std::vector<uint8_t> good = syncTestFile(kMarks);
    const std::vector<Found> all = found(scanSyncCommands(good.data(), good.size()));
    const std::vector<Found> patternZero(all.begin(), all.begin() + 3);
    const SyncTable goodTable = scanSyncCommands(good.data(), good.size());
    const size_t cutCell = goodTable.commands[3].offset; // the command byte of (1, 10)

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        bool isS3m;
        std::vector<Found> want;
        bool damaged; // a pattern's rows run past its data
    };
    const std::vector<Case> cases = {
        {"packed length says 2", [&](auto& f) { put16(f, patternOffset(f, 0), 2); }, true,
         std::vector<Found>(all.begin() + 3, all.end()), true},
        {"packed length says 0xFFFF", [&](auto& f) { put16(f, patternOffset(f, 1), 0xFFFF); }, true,
         all, false},
        {"parapointer beyond the end",
         [&](auto& f) {
             size_t at = 0x60 + 2 + 2 * 1 + 2; // orders, one sample, then pattern 1
             put16(f, at, 0xFFFF);
         },
         true, patternZero, false},
        {"cut inside a sync cell", [&](auto& f) { f.resize(cutCell + 1); }, true, patternZero,
         true},
        {"cut just after a sync cell", [&](auto& f) { f.resize(cutCell + 2); }, true,
         std::vector<Found>(all.begin(), all.begin() + 4), true},
        {"cut inside the header", [&](auto& f) { f.resize(0x50); }, false, {}, false},
        {"cut inside the pointers", [&](auto& f) { f.resize(0x60 + 2 + 2 + 1); }, true, {}, false},
        {"order count beyond the file", [&](auto& f) { put16(f, 0x20, 0xFFFF); }, true, {}, false},
        {"no SCRM", [&](auto& f) { f[0x2C] = 'X'; }, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = good;
        c.damage(file);
        SyncTable table = scanSyncCommands(file.data(), file.size());
        EXPECT_EQ(table.isS3m, c.isS3m);
        EXPECT_EQ(found(table), c.want);
        EXPECT_EQ(table.damaged, c.damaged);
        expectConsistent(file, table);
    }
}

// Patterns whose parapointers name the same data share its commands: each is found once and
// every pattern naming it hears them.
TEST(S3mSync, PatternsSharingDataShareTheirCommands) {
    std::vector<uint8_t> file = syncTestFile(kMarks);
    const size_t pointerOfOne = 0x60 + 2 + 2 + 2; // orders, one sample, then pattern 1
    put16(file, pointerOfOne, uint16_t(patternOffset(file, 0) / 16));
    SyncTable table = scanSyncCommands(file.data(), file.size());
    EXPECT_FALSE(table.damaged);
    std::vector<Found> want = {{0, 0, 1, 1}, {0, 0, 3, 153}, {0, 8, 0, 2}};
    EXPECT_EQ(found(table), want);
    for (int pattern : {0, 1}) {
        SyncRow row = syncRow(table, pattern, 0);
        ASSERT_EQ(row.last - row.first, 2) << pattern;
        EXPECT_EQ(row.first[1].number, 153);
    }
}

// Hostile modules: many parapointers over few bytes, rows that never end. The scan reads each
// byte of pattern data once, finds at most one command per sync cell in the file and marks the
// file damaged (a quadratic scan would take minutes, or gigabytes, on these).
TEST(S3mSync, HostileModulesAreDamagedAndBoundedByTheirCells) {
    struct Case {
        const char* name;
        int patterns;
        bool shared;      // every parapointer names the same data
        size_t syncCells; // W cells with no row end among them
    };
    const Case cases[] = {
        {"pointers sharing data whose rows never end", 65535, true, 10000},
        {"many patterns running into each other", 4000, false, 24000},
        {"one pattern whose rows never end", 1, false, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = hostileModule(c.patterns, c.shared, c.syncCells);
        SyncTable table = scanSyncCommands(file.data(), file.size());
        EXPECT_TRUE(table.damaged);
        EXPECT_LE(table.commands.size(), c.syncCells);
        expectConsistent(file, table);
    }
}

// Every prefix of the file, and files with random bytes overwritten: nothing is read outside
// the file (the sanitizer build checks the reads) and every command found is a whole cell.
TEST(S3mSync, SurvivesEveryTruncationAndCorruptBytes) {
    const std::vector<uint8_t> good = syncTestFile(kMarks);
    for (size_t size = 0; size <= good.size(); ++size) {
        std::vector<uint8_t> file(good.begin(), good.begin() + long(size));
        SyncTable table = scanSyncCommands(file.data(), file.size());
        expectConsistent(file, table);
        EXPECT_LE(table.commands.size(), kMarks.size());
    }
    std::mt19937 random(230);
    for (int round = 0; round < 500; ++round) {
        std::vector<uint8_t> file = good;
        for (int k = 0; k < 8; ++k)
            file[random() % file.size()] = uint8_t(random());
        // Large counts too, so the tables reach past the end.
        if (round % 5 == 0) put16(file, 0x24, uint16_t(random()));
        SyncTable table = scanSyncCommands(file.data(), file.size());
        expectConsistent(file, table);
        EXPECT_LE(size_t(table.patternCount), file.size() / 2);
    }
}

} // namespace
