#pragma once
// The sync commands of an S3M module: every Wxx cell (command 23, xx the sync number) found in
// its packed patterns, and the file with those cells emptied for the player.
//
// The music library would play Wxx as a global volume slide; the show instead hears it as an
// event. scanSyncCommands reads the patterns itself, bounded against malformed files: every
// table, parapointer and cell is checked against the file size. The work is linear in the
// file: patterns whose parapointers name the same data share one reading of it, and a
// pattern's rows are read only up to its stated packed length, the end of the file and the
// start of the next pattern's data. A pattern whose 64 rows do not end there marks the file
// damaged (its cells up to that point are still found, a cut cell is dropped): the library
// would read the rest, and play sync cells this scan did not see, so such a file is refused.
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

constexpr uint16_t kNoPatternData = 0xFFFF;

struct SyncTable {
    bool isS3m = false;                // false: not an S3M file, no commands
    bool damaged = false;              // a pattern's rows run past its data
    int patternCount = 0;              // patterns with a parapointer in the file
    std::vector<SyncCommand> commands; // sorted by pattern, row, then channel
    // For every pattern, the pattern whose commands are its own: the first one (lowest
    // number) whose parapointer names the same data; kNoPatternData for an empty pattern.
    // A command's `pattern` is always such a first one.
    std::vector<uint16_t> dataOf;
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
