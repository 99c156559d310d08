// The sync scan of an S3M module on any bytes: every command found is a whole sync cell of the
// file, at most one per cell, and stripping leaves a file in which none is found.
#include "platform/s3m_sync.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const SyncTable table = scanSyncCommands(data, size);
    for (const SyncCommand& c : table.commands)
        if (size_t(c.offset) + 1 >= size || data[c.offset] != kSyncCommand ||
            data[c.offset + 1] != c.number)
            __builtin_trap();
    if (table.commands.size() > size / 3) __builtin_trap(); // a cell takes 3 bytes at least
    for (int pattern = 0; pattern < table.patternCount && pattern < 256; ++pattern)
        for (int row = 0; row < kPatternRows; ++row)
            for (SyncRow r = syncRow(table, pattern, row); r.first != r.last; ++r.first)
                if (r.first->row != row) __builtin_trap();
    if (table.damaged) return 0; // the show refuses it here
    std::vector<uint8_t> stripped(data, data + size);
    stripSyncCommands(stripped, table);
    if (!scanSyncCommands(stripped.data(), stripped.size()).commands.empty()) __builtin_trap();
    return 0;
}
