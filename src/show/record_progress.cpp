/*
 * Shows a recording's progress on the terminal. startRecordProgress must come first: it resets the
 * one shared Progress and notes whether standard output is a terminal. noteRecordStep then
 * rewrites a single line in place, at most every 250 ms and only on a terminal, comparing recorded
 * show time with wall time. endRecordProgress erases that line if one was drawn and prints the
 * summary.
 */
#include "show/record_progress.h"

#include "assets/scene_table.h"
#include "platform/video_recorder.h"
#include "show/show.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

struct Progress {
    bool terminal = false;
    double totalSeconds = 0.0;
    Clock::time_point start, lastLine;
    bool lineShown = false;
} progress;

std::string minutes(double seconds) {
    // Rounds to the nearest second and clamps negatives to zero, e.g. 125.6 s gives 126, printed
    // "2:06".
    const long s = std::max(0L, long(seconds + 0.5));
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

double wallSeconds() {
    return std::chrono::duration<double>(Clock::now() - progress.start).count();
}

} // namespace

void startRecordProgress(double totalSeconds) {
    progress = Progress{};
    progress.terminal = isatty(STDOUT_FILENO) != 0;
    progress.totalSeconds = totalSeconds;
    progress.start = progress.lastLine = Clock::now();
}

void noteRecordStep(int part, double) {
    if (!progress.terminal) return;
    const Clock::time_point now = Clock::now();
    if (now - progress.lastLine < std::chrono::milliseconds(250)) return;
    progress.lastLine = now;
    const double done = recordedSeconds(), wall = wallSeconds();
    // Raising the total to what is done keeps the time left from going negative when the show
    // outlasts its estimate.
    const double total = std::max(progress.totalSeconds, done);
    // For example, 30 s recorded in 15 s of wall time gives 2.0, so 60 s still to record shows as
    // "0:30" left.
    const double speed = wall > 0 ? done / wall : 0.0;
    std::printf("\rvelmora: recording %-12s %s of %s  %4.0f fps  %s left\033[K",
                part < kSceneCount ? SceneTable[part].name : "closing part",
                minutes(done).c_str(), minutes(total).c_str(),
                wall > 0 ? double(recordedFrames()) / wall : 0.0,
                minutes(speed > 0 ? (total - done) / speed : 0.0).c_str());
    std::fflush(stdout);
    progress.lineShown = true;
}

void endRecordProgress(const std::string& what, bool recorded) {
    // Carriage return plus erase-to-end-of-line, so the summary replaces the progress line.
    if (progress.lineShown) std::printf("\r\033[K");
    progress.lineShown = false;
    if (recorded) {
        const double done = recordedSeconds(), wall = wallSeconds();
        std::printf("velmora: recorded %s: %s of show, %lld frames, in %s (%.2fx real time)\n",
                    what.c_str(), minutes(done).c_str(), (long long)recordedFrames(),
                    minutes(wall).c_str(), wall > 0 ? done / wall : 0.0);
    }
    std::fflush(stdout);
}
