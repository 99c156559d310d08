/*
 * Splits a job into two halves: half 1 goes to one background thread, started on first use, while
 * the caller runs half 0. When no second thread is wanted, both halves run in turn on the caller.
 * The choice is made once, from an environment variable and the processor count, and then cached.
 * The caller and the worker hand off through one mutex and two condition variables. pending_ marks
 * a job that has been handed over, and stopping_ asks the thread to exit.
 */
#include "core/worker.h"

#include <cstdlib>
#include <cstring>

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define VELMORA_NO_THREADS 1
#endif

#if !defined(VELMORA_NO_THREADS)
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace {

bool wanted() {
    if (const char* off = std::getenv("VELMORA_ONE_THREAD"); off && *off && std::strcmp(off, "0"))
        return false;
#if defined(VELMORA_NO_THREADS)
    return false;
#else
    return std::thread::hardware_concurrency() > 1;
#endif
}

#if !defined(VELMORA_NO_THREADS)
// One job at a time: the caller hands it over, runs its own half, then waits for `done`.
class Worker {
  public:
    Worker() : thread_([this] { serve(); }) {}
    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    void run(HalfJob job, void* context) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = job;
            context_ = context;
            pending_ = true;
        }
        wake_.notify_one();
        // The caller's half runs while the worker runs half 1. The wait's predicate also covers a
        // worker that has already finished, and spurious wakeups.
        job(context, 0);
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [this] { return !pending_; });
    }

  private:
    void serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return pending_ || stopping_; });
            if (stopping_) return;
            // The mutex is released during the job, so run() can lock it again to wait.
            lock.unlock();
            job_(context_, 1);
            lock.lock();
            pending_ = false;
            finished_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    HalfJob job_ = nullptr;
    void* context_ = nullptr;
    bool pending_ = false, stopping_ = false;
    std::thread thread_; // last: started once the members it reads exist
};
#endif

} // namespace

bool workerThreadAvailable() {
    // Evaluated on the first call only, so later changes to the environment have no effect.
    static const bool available = wanted();
    return available;
}

void runOnBoth(HalfJob job, void* context) {
#if !defined(VELMORA_NO_THREADS)
    if (workerThreadAvailable()) {
        // Built on the first threaded call. At exit its destructor sets stopping_ and joins the
        // thread.
        static Worker worker;
        worker.run(job, context);
        return;
    }
#endif
    job(context, 1);
    job(context, 0);
}
