/*
 * Keeps the last reported position and a queue of sync events: notePosition queues a new row's
 * sync numbers at the report's time, take hands them out in order once that time has come, and
 * reset or restartAt empty the queue.
 */
#include "platform/sync_follower.h"

void SyncFollower::reset(const SyncTable* syncTable) {
    table = syncTable;
    lastOrder = lastPattern = lastRow = -1;
    queue.clear();
}

void SyncFollower::notePosition(int32_t order, int32_t pattern, int32_t row, uint64_t when) {
    if (order == lastOrder && pattern == lastPattern && row == lastRow) return;
    lastOrder = order;
    lastPattern = pattern;
    lastRow = row;
    // The position is kept even with no table, so a repeat of the same row is still recognised
    // later.
    if (!table) return;
    SyncRow syncs = syncRow(*table, pattern, row);
    for (const SyncCommand* c = syncs.first; c != syncs.last; ++c)
        queue.push_back({when, c->number});
}

void SyncFollower::restartAt(int32_t order, int32_t pattern, int32_t row) {
    lastOrder = order;
    lastPattern = pattern;
    lastRow = row;
    queue.clear();
}

bool SyncFollower::take(uint64_t now, QueuedSync& event) {
    if (queue.empty() || queue.front().frame > now) return false;
    event = queue.front();
    queue.pop_front();
    return true;
}
