#include "platform/s3m_sync.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kHeaderSize = 0x60;
constexpr size_t kOrderCountAt = 0x20, kSampleCountAt = 0x22, kPatternCountAt = 0x24;
constexpr size_t kMagicAt = 0x2C;

// Packed cell: a "what" byte (0 ends the row; bits 0..4 channel), then note and instrument
// when bit 5 is set, volume when bit 6 is set, command and info when bit 7 is set.
constexpr uint8_t kHasNote = 0x20, kHasVolume = 0x40, kHasCommand = 0x80;

uint16_t read16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// Reads one packed pattern starting at `at` (just after its length word).
void scanPattern(const uint8_t* data, size_t size, size_t at, uint16_t pattern,
                 std::vector<SyncCommand>& out) {
    for (int row = 0; row < kPatternRows && at < size; ++row) {
        while (at < size) {
            uint8_t what = data[at++];
            if (what == 0) break;
            size_t cellBytes = (what & kHasNote ? 2 : 0) + (what & kHasVolume ? 1 : 0) +
                               (what & kHasCommand ? 2 : 0);
            if (cellBytes > size - at) return; // the file ends inside this cell
            size_t command = at + cellBytes - 2;
            if ((what & kHasCommand) && data[command] == kSyncCommand)
                out.push_back({pattern, uint8_t(row), uint8_t(what & 31), data[command + 1],
                               uint32_t(command)});
            at += cellBytes;
        }
    }
}

bool commandOrder(const SyncCommand& a, const SyncCommand& b) {
    if (a.pattern != b.pattern) return a.pattern < b.pattern;
    if (a.row != b.row) return a.row < b.row;
    return a.channel < b.channel;
}

} // namespace

SyncTable scanSyncCommands(const uint8_t* data, size_t size) {
    SyncTable table;
    if (size < kHeaderSize || std::memcmp(data + kMagicAt, "SCRM", 4) != 0) return table;
    table.isS3m = true;
    const size_t orders = read16(data + kOrderCountAt);
    const size_t samples = read16(data + kSampleCountAt);
    const size_t patterns = read16(data + kPatternCountAt);
    // The parapointer tables follow the order list: samples first, then patterns.
    const size_t pointers = kHeaderSize + orders + 2 * samples;
    if (pointers >= size) return table;
    table.patternCount = int(std::min(patterns, (size - pointers) / 2));
    for (int p = 0; p < table.patternCount; ++p) {
        size_t at = size_t(read16(data + pointers + 2 * size_t(p))) * 16;
        if (at == 0 || at > size - 2) continue; // 0: an empty pattern; else beyond the end
        scanPattern(data, size, at + 2, uint16_t(p), table.commands);
    }
    std::stable_sort(table.commands.begin(), table.commands.end(), commandOrder);
    return table;
}

SyncRow syncRow(const SyncTable& table, int pattern, int row) {
    if (pattern < 0 || pattern >= table.patternCount || row < 0 || row >= kPatternRows)
        return {nullptr, nullptr};
    SyncCommand key{uint16_t(pattern), uint8_t(row), 0, 0, 0};
    auto rowOrder = [](const SyncCommand& a, const SyncCommand& b) {
        return a.pattern != b.pattern ? a.pattern < b.pattern : a.row < b.row;
    };
    auto [first, last] =
        std::equal_range(table.commands.begin(), table.commands.end(), key, rowOrder);
    const SyncCommand* base = table.commands.data();
    return {base + (first - table.commands.begin()), base + (last - table.commands.begin())};
}

void stripSyncCommands(std::vector<uint8_t>& file, const SyncTable& table) {
    for (const SyncCommand& c : table.commands) {
        if (size_t(c.offset) + 1 >= file.size()) continue;
        file[c.offset] = 0;
        file[c.offset + 1] = 0;
    }
}
