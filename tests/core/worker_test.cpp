#include "core/worker.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct Halves {
    int runs[2] = {};
    std::thread::id ranOn[2];
};

void job(void* context, int half) {
    auto& h = *static_cast<Halves*>(context);
    ++h.runs[half];
    h.ranOn[half] = std::this_thread::get_id();
}

} // namespace

// Each half runs once per call; half 0 on the caller, half 1 on the worker when there is one.
// The worker serves call after call.
TEST(Worker, RunsEachHalfOnceHalfOneOnTheWorker) {
    for (int call = 0; call < 50; ++call) {
        Halves h;
        runOnBoth(job, &h);
        ASSERT_EQ(h.runs[0], 1);
        ASSERT_EQ(h.runs[1], 1);
        EXPECT_EQ(h.ranOn[0], std::this_thread::get_id());
        EXPECT_EQ(h.ranOn[1] != std::this_thread::get_id(), workerThreadAvailable());
    }
}
