// The position-to-event conversion both players share: reports of order, pattern and row
// become the sync events of each row begun, once per play of the row, at the report's time.
#include "platform/sync_follower.h"
#include "sync_module.h"

#include <gtest/gtest.h>

namespace {

struct Report {
    int32_t order, pattern, row;
    uint64_t when;
};

std::vector<std::pair<uint64_t, uint32_t>> follow(const SyncTable& table,
                                                  const std::vector<Report>& reports) {
    SyncFollower follower;
    follower.reset(&table);
    for (const Report& r : reports)
        follower.notePosition(r.order, r.pattern, r.row, r.when);
    std::vector<std::pair<uint64_t, uint32_t>> events;
    QueuedSync event{};
    while (follower.take(UINT64_MAX, event))
        events.push_back({event.frame, event.number});
    return events;
}

} // namespace

TEST(SyncFollower, ANewRowQueuesItsEventsOnceAtTheReportsTime) {
    // Pattern 0 row 0: 1 then 153 (channel order); pattern 0 row 8: 2; pattern 1 row 10: 15.
    const std::vector<uint8_t> file =
        syncTestFile({{0, 0, 3, 153}, {0, 0, 1, 1}, {0, 8, 0, 2}, {1, 10, 5, 15}});
    const SyncTable table = scanSyncCommands(file.data(), file.size());
    using Events = std::vector<std::pair<uint64_t, uint32_t>>;
    const struct {
        const char* what;
        std::vector<Report> reports;
        Events events;
    } cases[] = {
        {"the first row", {{0, 0, 0, 5}}, {{5, 1}, {5, 153}}},
        {"the same row reported again", {{0, 0, 0, 5}, {0, 0, 0, 9}, {0, 0, 0, 12}},
         {{5, 1}, {5, 153}}},
        {"a row between reports is skipped", {{0, 0, 7, 1}, {0, 0, 9, 2}}, {}},
        {"rows without events", {{0, 0, 1, 1}, {0, 0, 2, 2}}, {}},
        {"another pattern", {{0, 0, 8, 3}, {1, 1, 10, 40}}, {{3, 2}, {40, 15}}},
        {"the row played again after a loop", {{0, 0, 8, 3}, {1, 1, 0, 4}, {0, 0, 8, 99}},
         {{3, 2}, {99, 2}}},
        {"the same pattern and row in another order", {{0, 0, 8, 3}, {2, 0, 8, 7}},
         {{3, 2}, {7, 2}}},
        {"a pattern the table does not have", {{0, 7, 0, 1}, {0, -1, 0, 2}}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(follow(table, c.reports), c.events) << c.what;
}

TEST(SyncFollower, EventsWaitForTheirTimeAndARestartDropsThem) {
    const std::vector<uint8_t> file = syncTestFile({{0, 0, 0, 1}, {0, 4, 0, 2}});
    const SyncTable table = scanSyncCommands(file.data(), file.size());
    SyncFollower follower;
    follower.reset(&table);
    follower.notePosition(0, 0, 0, 100);
    follower.notePosition(0, 0, 4, 200);
    QueuedSync event{};
    EXPECT_FALSE(follower.take(99, event));
    ASSERT_TRUE(follower.take(150, event));
    EXPECT_EQ(event.number, 1u);
    EXPECT_FALSE(follower.take(199, event));
    ASSERT_TRUE(follower.take(200, event));
    EXPECT_EQ(event.number, 2u);

    // A jump to a row takes it as heard already: its own events are not queued, those queued
    // before are dropped, and the next row counts again.
    follower.notePosition(0, 0, 0, 300);
    follower.restartAt(0, 0, 4);
    EXPECT_FALSE(follower.take(UINT64_MAX, event));
    EXPECT_EQ(follower.order(), 0);
    EXPECT_EQ(follower.row(), 4);
    follower.notePosition(0, 0, 4, 310);
    EXPECT_FALSE(follower.take(UINT64_MAX, event));
    follower.notePosition(0, 0, 0, 320);
    ASSERT_TRUE(follower.take(UINT64_MAX, event));
    EXPECT_EQ(event.frame, 320u);
}
