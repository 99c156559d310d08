// Holding the tick source: the pause of the show. While held, neither virtual nor real time
// moves, the virtual-time listener (the headless music) is not called, and on release the count
// goes on from where it stood.
#include "platform/ticks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

int listened = 0;
void listen(uint32_t) {
    ++listened;
}

TEST(Ticks, HeldVirtualTimeStandsAndCallsNoListener) {
    useVirtualTime(true);
    setVirtualTimeListener(listen);
    advanceVirtualTime(40);
    listened = 0;
    holdTicks(true);
    for (int k = 0; k < 5; ++k)
        advanceVirtualTime(40);
    EXPECT_EQ(tickCount(), 40u);
    EXPECT_EQ(listened, 0);
    holdTicks(false);
    advanceVirtualTime(40);
    EXPECT_EQ(tickCount(), 80u);
    EXPECT_EQ(listened, 1);
    setVirtualTimeListener(nullptr);
    useVirtualTime(false);
}

TEST(Ticks, HeldRealTimeLeavesThePauseOut) {
    useVirtualTime(false);
    const uint32_t before = tickCount();
    holdTicks(true);
    const uint32_t at = tickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(tickCount(), at);
    holdTicks(false);
    // The 60 ms held are not counted: only the moments around them.
    EXPECT_LT(tickCount() - before, 40u);
}

// A rehearsal counts on its own virtual time and gives back the time it replaced.
TEST(Ticks, RehearsalTimeIsPutBack) {
    useVirtualTime(true);
    advanceVirtualTime(500);
    setVirtualTimeListener(listen);
    listened = 0;
    beginRehearsalTime(90000);
    advanceVirtualTime(40);
    EXPECT_EQ(tickCount(), 90040u);
    EXPECT_EQ(listened, 0);
    endRehearsalTime();
    EXPECT_EQ(tickCount(), 500u);
    advanceVirtualTime(40);
    EXPECT_EQ(listened, 1);
    setVirtualTimeListener(nullptr);
    useVirtualTime(false);
}

} // namespace
