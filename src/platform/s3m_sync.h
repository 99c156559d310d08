#pragma once
// The sync commands of an S3M module: every Wxx cell (command 23, xx the sync number) found in
// its packed patterns, and the file with those cells emptied for the player.
//
// The music library would play Wxx as a global volume slide; the show instead hears it as an
// event. scanSyncCommands reads the patterns itself, bounded against malformed files: every
// table, parapointer and cell is checked against the file size, and a cell cut by the end of
// the file is dropped. The packed length before each pattern is not trusted (it is often
// wrong); rows are read up to 64 or to the end of the file, as the library reads them.
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint8_t kSyncCommand = 23; // 'W'
constexpr int kPatternRows = 64;

struct SyncCommand {
    uint16_t pattern;
    uint8_t row;
    uint8_t channel;
    uint8_t number;  // the sync number xx
    uint32_t offset; // file offset of the command byte (the info byte follows)
};

struct SyncTable {
    bool isS3m = false;                // false: not an S3M file, no commands
    int patternCount = 0;              // patterns with a parapointer in the file
    std::vector<SyncCommand> commands; // sorted by pattern, row, then channel
};

// The sync commands of one row, in channel order: [first, last).
struct SyncRow {
    const SyncCommand* first;
    const SyncCommand* last;
};
SyncRow syncRow(const SyncTable& table, int pattern, int row);

SyncTable scanSyncCommands(const uint8_t* data, size_t size);

// Empties the command and info bytes of every sync cell: the cell then carries no command.
void stripSyncCommands(std::vector<uint8_t>& file, const SyncTable& table);
