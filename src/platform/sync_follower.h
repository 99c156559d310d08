#pragma once
// SyncFollower: turns the positions a player reports into the sync events of the rows it has
// begun. A report is the player's order, pattern and row and a time on the caller's scale (the
// native renderer gives frames of its slice grid, the page's player milliseconds at which the
// row is heard). A report with another order, pattern or row than the last one means a new row
// began: its sync numbers are queued, in channel order, at the report's time. The same row
// reported again queues nothing; a row played again later (after others) queues its events
// again.
#include "platform/s3m_sync.h"

#include <cstdint>
#include <deque>

struct QueuedSync {
    uint64_t frame; // when the row began, on the reporter's scale
    uint32_t number;
};

class SyncFollower {
  public:
    // Forgets every position and queued event; the table must outlive the follower's use.
    void reset(const SyncTable* table);
    void notePosition(int32_t order, int32_t pattern, int32_t row, uint64_t when);
    // After a jump: drops the queued events and takes this position as already noted, so its
    // row's own events are not queued.
    void restartAt(int32_t order, int32_t pattern, int32_t row);
    // Takes the oldest queued event whose time is at most `now`; false when there is none.
    bool take(uint64_t now, QueuedSync& event);
    // The position last noted; -1 before the first.
    int32_t order() const { return lastOrder; }
    int32_t pattern() const { return lastPattern; }
    int32_t row() const { return lastRow; }

  private:
    const SyncTable* table = nullptr;
    int32_t lastOrder = -1, lastPattern = -1, lastRow = -1;
    std::deque<QueuedSync> queue;
};
