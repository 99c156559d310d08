/*
 * Times every step of a run by part and prints a report at the end. startTimedemo resets the
 * single global record `demo` and installs timeStep as the step watcher. From then on, each step
 * adds its time to its part, to the list of long steps and to the page-turn figures, and closes
 * any jump that noteJump opened. printTimedemo removes the watcher first and then prints from the
 * same record, so it belongs after the run's last step.
 */
#include "show/timedemo.h"

#include "assets/scene_table.h"
#include "core/gentle.h"
#include "platform/display.h"
#include "platform/music.h"
#include "platform/ticks.h"
#include "show/player.h"
#include "show/show.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

struct PartTimes {
    int frames = 0;
    double totalMs = 0.0;
    double worstMs = 0.0;
    uint32_t worstAtMs = 0;    // show time of the worst step, from the start of the run
    // Kept so the 99th percentile can be computed at report time.
    std::vector<float> stepMs; // every step, for the percentile
};

// The step time that 99 steps in 100 do not exceed (nearest rank).
double percentile99(std::vector<float> steps) {
    if (steps.empty()) return 0.0;
    // Nearest rank, ceil(n * 99 / 100) - 1 as a zero-based index. For n = 100: (9900 + 99) / 100 -
    // 1 = 98, the 99th smallest. For n = 1 it is 0.
    const size_t rank = (steps.size() * 99 + 99) / 100 - 1;
    // Runs on the by-value copy, so the part's stored steps keep their order.
    std::nth_element(steps.begin(), steps.begin() + rank, steps.end());
    return steps[rank];
}

// A step over half a 60 Hz frame: where a viewer could see a stutter.
constexpr double kLongStepMs = 8.0;
// Only the first 16 long steps are kept with details; longSteps keeps counting past them.
constexpr size_t kLongStepsListed = 16;

struct LongStep {
    int part = 0;
    double ms = 0.0;
    uint32_t atMs = 0; // show time from the start of the run
};

struct JumpTimes {
    int count = 0;
    double worstMs = 0.0;
};

struct Timedemo {
    PartTimes parts[kClosingPart + 1];
    JumpTimes jumps[kClosingPart + 1]; // by target
    int jumpTarget = -1;               // a jump under way
    int jumpSteps = 0;                 // steps of its target since it began
    std::chrono::steady_clock::time_point jumpStart;
    uint32_t closingPartMs = 0;
    uint32_t closingPartStart = 0;
    uint32_t showStart = 0;
    std::chrono::steady_clock::time_point wallStart;
    // displayTurnMs grows over the run; the difference from this value gives the turn within one
    // step.
    double turnMs = 0.0;      // displayTurnMs() at the last step
    double worstTurnMs = 0.0; // the longest turn of the page within one step
    uint32_t worstTurnAtMs = 0;
    int longSteps = 0;
    LongStep listed[kLongStepsListed]; // the first ones
} demo;

// A scene draws its first frame at its second step; the closing part presents its first.
void timeJump(int part) {
    // Only steps of the pending jump's target count. A scene's first step draws nothing, so it
    // needs two; the closing part needs one. For example, after noteJump(4), the first step of
    // part 4 only counts and the second records the time since the key.
    if (part != demo.jumpTarget) return;
    if (++demo.jumpSteps < (part == kClosingPart ? 1 : 2)) return;
    const std::chrono::duration<double, std::milli> took =
        std::chrono::steady_clock::now() - demo.jumpStart;
    JumpTimes& jump = demo.jumps[part];
    ++jump.count;
    jump.worstMs = std::max(jump.worstMs, took.count());
    // Cleared so that later steps of the same part are not timed as a jump again.
    demo.jumpTarget = -1;
}

void timeStep(int part, double ms) {
    timeJump(part);
    const double turn = displayTurnMs();
    if (turn - demo.turnMs > demo.worstTurnMs) {
        demo.worstTurnMs = turn - demo.turnMs;
        demo.worstTurnAtMs = tickCount() - demo.showStart;
    }
    demo.turnMs = turn;
    PartTimes& times = demo.parts[part];
    // The closing part's running time is measured from its first frame on the tick source.
    if (part == kClosingPart && times.frames == 0) demo.closingPartStart = tickCount();
    ++times.frames;
    times.totalMs += ms;
    if (ms > times.worstMs) {
        times.worstMs = ms;
        times.worstAtMs = tickCount() - demo.showStart;
    }
    times.stepMs.push_back(float(ms));
    if (ms > kLongStepMs) {
        if (size_t(demo.longSteps) < kLongStepsListed)
            demo.listed[demo.longSteps] = {part, ms, tickCount() - demo.showStart};
        ++demo.longSteps;
    }
    // With closingPartMs at 0 this never fires. Otherwise, once the closing part has run that
    // long, the run is asked to end as Escape would, since that part has no end of its own.
    if (part == kClosingPart && demo.closingPartMs > 0 &&
        tickCount() - demo.closingPartStart >= demo.closingPartMs)
        quitRequested = 1;
}

} // namespace

void startTimedemo(uint32_t closingPartMs) {
    // Clears all totals of any earlier run.
    demo = Timedemo{};
    demo.closingPartMs = closingPartMs;
    // Worst-step and long-step times are measured from this tick, so a report gives seconds into
    // the run.
    demo.showStart = tickCount();
    demo.wallStart = std::chrono::steady_clock::now();
    demo.turnMs = displayTurnMs();
    watchSteps(timeStep);
}

void noteJump(int target) {
    // Replaces any jump still under way; the earlier one is dropped without being counted.
    demo.jumpTarget = target;
    demo.jumpSteps = 0;
    demo.jumpStart = std::chrono::steady_clock::now();
}

void printTimedemo() {
    // The watcher is removed first, so no step changes the record while it is printed.
    watchSteps(nullptr);
    const std::chrono::duration<double, std::milli> wall =
        std::chrono::steady_clock::now() - demo.wallStart;
    const double showMs = double(tickCount() - demo.showStart);
    std::printf("timedemo: %dx%d, %d frames a second of show time\n", displayWidth(),
                displayHeight(), displayConfig().fps);
    std::printf("%-10s %7s %9s %9s %9s %9s   (drawing plus presentation)\n", "part", "frames",
                "mean ms", "99% ms", "worst ms", "worst at");
    for (int part = 0; part <= kClosingPart; ++part) {
        const PartTimes& t = demo.parts[part];
        const char* name = partName(part); // "closing" for the closing part, as everywhere
        // Parts that never ran print dashes, which also avoids dividing by zero frames.
        if (t.frames == 0) {
            std::printf("%-10s %7d %9s %9s %9s %9s\n", name, 0, "-", "-", "-", "-");
            continue;
        }
        std::printf("%-10s %7d %9.3f %9.3f %9.3f %8.2fs\n", name, t.frames, t.totalMs / t.frames,
                    percentile99(t.stepMs), t.worstMs, t.worstAtMs / 1000.0);
    }
    for (int part = 0; part <= kClosingPart; ++part) {
        const JumpTimes& j = demo.jumps[part];
        if (j.count == 0) continue;
        std::printf("jump to %-10s %3d x, worst %7.1f ms from the key to its first frame\n",
                    partName(part), j.count, j.worstMs);
    }
    int steps = 0;
    for (const PartTimes& t : demo.parts)
        steps += t.frames;
    std::printf("steps over %.0f ms: %d of %d", kLongStepMs, demo.longSteps, steps);
    for (size_t k = 0; k < std::min(size_t(demo.longSteps), kLongStepsListed); ++k)
        std::printf("%s %s %.1f ms at %.2fs", k == 0 ? ":" : ",", partName(demo.listed[k].part),
                    demo.listed[k].ms, demo.listed[k].atMs / 1000.0);
    // Adds ", ..." when more long steps happened than the 16 listed.
    std::printf("%s\n", size_t(demo.longSteps) > kLongStepsListed ? ", ..." : "");
    std::printf("music played along with virtual time (not in the parts' times): %.1f s\n",
                musicFollowingMs() / 1000.0);
    if (displayTurnMs() > 0.0)
        std::printf("the page's own turns (not in the parts' times): %.1f s, the longest %.1f ms "
                    "at %.2fs\n",
                    displayTurnMs() / 1000.0, demo.worstTurnMs, demo.worstTurnAtMs / 1000.0);
    const GentleLimiter& gentle = gentleLimiter();
    // Printed only when the mode is on and saw frames; the frame count is the divisor.
    if (gentleOn() && gentle.frames > 0)
        std::printf("gentle mode: %.4f ms of processor time a frame on average, %.4f ms at "
                    "worst; of %lld frames %lld softened, %lld held\n",
                    gentle.totalMs / double(gentle.frames), gentle.worstMs,
                    (long long)gentle.frames, (long long)gentle.framesBlended,
                    (long long)gentle.framesHeld);
    // A zero wall time prints a ratio of 0 instead of dividing by zero.
    std::printf("whole run: %.1f s of show in %.1f s, %.1f times real time\n", showMs / 1000.0,
                wall.count() / 1000.0, wall.count() > 0.0 ? showMs / wall.count() : 0.0);
}
