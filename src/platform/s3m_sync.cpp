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

// Reads the packed rows of one pattern from `at` up to `end` (the stated length, the file and
// the next pattern's data). False when its 64 rows do not end there: cells that would be read
// are not this pattern's, and the library would play them with their commands intact.
bool scanPattern(const uint8_t* data, size_t at, size_t end, uint16_t pattern,
                 std::vector<SyncCommand>& out) {
    for (int row = 0; row < kPatternRows; ++row) {
        for (;;) {
            if (at >= end) return false;
            uint8_t what = data[at++];
            if (what == 0) break;
            size_t cellBytes = (what & kHasNote ? 2 : 0) + (what & kHasVolume ? 1 : 0) +
                               (what & kHasCommand ? 2 : 0);
            if (cellBytes > end - at) return false; // cut inside this cell: dropped
            size_t command = at + cellBytes - 2;
            if ((what & kHasCommand) && data[command] == kSyncCommand)
                out.push_back({pattern, uint8_t(row), uint8_t(what & 31), data[command + 1],
                               uint32_t(command)});
            at += cellBytes;
        }
    }
    return true;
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
    table.dataOf.assign(size_t(table.patternCount), kNoPatternData);

    // Each stretch of pattern data is read once, however many patterns name it, and only up
    // to where the next one begins: the work is linear in the file.
    std::vector<std::pair<size_t, int>> starts; // file offset, first pattern naming it
    for (int p = 0; p < table.patternCount; ++p) {
        size_t at = size_t(read16(data + pointers + 2 * size_t(p))) * 16;
        if (at == 0 || at > size - 2) continue; // 0: an empty pattern; else beyond the end
        starts.push_back({at, p});
    }
    std::sort(starts.begin(), starts.end());
    for (size_t i = 0; i < starts.size(); ++i) {
        const auto [at, first] = starts[i];
        const bool shared = i > 0 && starts[i - 1].first == at;
        table.dataOf[size_t(first)] =
            shared ? table.dataOf[size_t(starts[i - 1].second)] : uint16_t(first);
        if (shared) continue;
        // The stated length is read as counting its own two bytes or not, whichever is longer.
        size_t end = std::min(size, at + 2 + read16(data + at));
        for (size_t j = i + 1; j < starts.size(); ++j)
            if (starts[j].first != at) {
                end = std::min(end, starts[j].first);
                break;
            }
        if (!scanPattern(data, at + 2, end, uint16_t(first), table.commands)) table.damaged = true;
    }
    std::stable_sort(table.commands.begin(), table.commands.end(), commandOrder);
    return table;
}

SyncRow syncRow(const SyncTable& table, int pattern, int row) {
    if (pattern < 0 || pattern >= table.patternCount || row < 0 || row >= kPatternRows)
        return {nullptr, nullptr};
    const uint16_t data = table.dataOf[size_t(pattern)];
    if (data == kNoPatternData) return {nullptr, nullptr};
    SyncCommand key{data, uint8_t(row), 0, 0, 0};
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
