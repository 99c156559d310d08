/*
 * Writes the timing lines to the file named by the environment. One mutex orders every write, so
 * the player and main threads can log alike. The atomic flag lets each call return without locking
 * while the log is off. Released sync events are counted, so each present line can tell how many
 * came before that frame's drawing began.
 */
#include "platform/timing_log.h"

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
std::mutex lock;
std::FILE* file = nullptr;
std::atomic<bool> on{false};
std::atomic<uint64_t> released{0};
uint64_t releasedAtFrameStart = 0; // main thread only

long long now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void openTimingLog() {
    const char* path = std::getenv("VELMORA_TIMING_LOG");
    // An empty name, or a log already open, changes nothing.
    if (!path || !*path || on.load()) return;
    std::lock_guard<std::mutex> guard(lock);
    file = std::fopen(path, "w");
    if (!file) {
        std::fprintf(stderr, "velmora: cannot write the timing log %s\n", path);
        return;
    }
    released.store(0);
    releasedAtFrameStart = 0;
    on.store(true);
}

void closeTimingLog() {
    if (!on.load()) return;
    std::lock_guard<std::mutex> guard(lock);
    // Cleared under the lock, so a writer that saw the flag still on finds file null and writes
    // nothing.
    on.store(false);
    std::fclose(file);
    file = nullptr;
}

bool timingLogOn() {
    return on.load(std::memory_order_relaxed);
}

void logMusicStart(uint64_t frame) {
    if (!timingLogOn()) return;
    std::lock_guard<std::mutex> guard(lock);
    if (file) std::fprintf(file, "start %" PRIu64 " %lld\n", frame, now());
}

void logSyncReleased(uint32_t number, uint64_t frame) {
    if (!timingLogOn()) return;
    std::lock_guard<std::mutex> guard(lock);
    if (!file) return;
    std::fprintf(file, "sync %" PRIu32 " %" PRIu64 " %lld\n", number, frame, now());
    released.fetch_add(1);
}

void logUnderrun() {
    if (!timingLogOn()) return;
    std::lock_guard<std::mutex> guard(lock);
    if (file) std::fprintf(file, "underrun %lld\n", now());
}

void logOutputLost() {
    if (!timingLogOn()) return;
    std::lock_guard<std::mutex> guard(lock);
    if (file) std::fprintf(file, "lost %lld\n", now());
}

void logPresented() {
    if (!timingLogOn()) return;
    std::lock_guard<std::mutex> guard(lock);
    if (!file) return;
    // It prints the count taken at the previous present, when this frame's drawing began; the
    // current count becomes the next frame's.
    std::fprintf(file, "present %" PRIu64 " %lld\n", releasedAtFrameStart, now());
    releasedAtFrameStart = released.load();
}
