/*
 * Turns music sections into a timeline of seconds and player frames, and bends their beat tempos
 * so each section ends where its scene does. planTempos fills each section's per-beat tempo table.
 * buildTimeline walks every row at those tempos to place scenes, sync events, pattern orders and
 * the closing loop. checkTimeline reports the first scene or event that does not fit, and
 * timelineText prints the result. planTempos must run first, because buildTimeline reads each
 * row's tempo from beatTempo.
 */
#include "forge/music/timeline.h"

#include "forge/music/s3m_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace forge {

double sceneSeconds(int endClock, float speed) {
    // The show's clock is ms x 0.06968641 x speed in single precision.
    float framesPerMs = 0.06968641f * speed;
    return double(endClock) / double(framesPerMs) / 1000.0;
}

int rowFrames(int tempo) {
    // The integer division drops the remainder, so a row lasts a whole number of frames, and
    // rowSeconds turns that frame count back into seconds.
    const int framesPerTick = kPlayerRate * 5 / (2 * tempo); // 2.5 / tempo s, truncated
    return kTicksPerRow * framesPerTick;
}

double rowSeconds(int tempo) {
    return double(rowFrames(tempo)) / kPlayerRate;
}

namespace {

double beatSeconds(int tempo) {
    return kRowsPerBeat * rowSeconds(tempo);
}

// Fits `beats` beats into `duration` seconds with whole tempos: a run of beats at one tempo,
// then a run one step slower (a change nobody hears), and a last beat that lands the end,
// rounded towards `early` (no later than the target) or late (no earlier).
void fitBeats(uint8_t* tempo, int beats, double duration, bool early) {
    // Example: 30 beats in 15.5 s give an ideal tempo of 116.1, so runs at 117 and 116 are tried.
    double ideal = 60.0 * beats / duration;
    int slow = int(std::floor(ideal));
    int fast = slow + 1;
    int best = 0;
    double bestGap = 1e9;
    for (int x = 0; x < beats; x++) { // x beats at `fast`, the rest but the last at `slow`
        double rest = duration - x * beatSeconds(fast) - (beats - 1 - x) * beatSeconds(slow);
        // The chosen split leaves the last beat's remaining time nearest an average beat's length,
        // so the final correction stays small.
        double gap = std::fabs(rest - duration / beats);
        if (gap < bestGap) bestGap = gap, best = x;
    }
    double elapsed = 0;
    for (int b = 0; b + 1 < beats; b++) {
        // The first `best` beats take the fast tempo. The clamp keeps every tempo in 32..255, the
        // same range the searches below cover.
        tempo[b] = uint8_t(std::clamp(b < best ? fast : slow, 32, 255));
        elapsed += beatSeconds(tempo[b]);
    }
    // The last beat: the slowest tempo that ends no later (early), or the fastest that ends no
    // earlier (late); beats shorten as the tempo grows.
    const double rest = duration - elapsed;
    // If no tempo in 32..255 matches the remaining time, this default stays: 255 when early, 32
    // when late.
    int last = early ? 255 : 32;
    if (early) {
        // Ascending tempos give ever shorter beats, so the first match is the slowest beat that
        // still ends by the target.
        for (int t = 32; t <= 255; t++)
            if (beatSeconds(t) <= rest) {
                last = t;
                break;
            }
    } else {
        for (int t = 255; t >= 32; t--)
            if (beatSeconds(t) >= rest) {
                last = t;
                break;
            }
    }
    tempo[beats - 1] = uint8_t(last);
}

} // namespace

void planTempos(std::vector<Section>& sections) {
    for (Section& s : sections) {
        // Every beat starts at the section tempo. Only beats after the fixed ones are refitted
        // below; sections ended by the music, or with no free beats, keep this table.
        s.beatTempo.assign(size_t(s.beats), uint8_t(s.tempo));
        int fixed = std::min(s.fixedBeats, s.beats);
        double fixedTime = fixed * beatSeconds(s.tempo);
        if (s.scene < kSceneCount && SceneTable[s.scene].end != SceneEnd::Music &&
            fixed < s.beats) {
            const SceneInfo& plan = SceneTable[s.scene];
            // The scene starts one frame into the section. One that ends itself with no event
            // hands over a frame after its end, so its section ends a little late; the end
            // event of one that has such an event comes a little before its end.
            double end = kFrameSeconds + sceneSeconds(plan.endClock, plan.speed);
            // An end event has to arrive by the scene's end, so such a section ends kEndEventLead
            // early; any other section ends one frame late.
            bool early = plan.end == SceneEnd::ItselfAndEvent;
            end += early ? -kEndEventLead : kFrameSeconds;
            // fitBeats writes from index `fixed` onwards, which relies on the assign above having
            // sized beatTempo to s.beats.
            fitBeats(&s.beatTempo[size_t(fixed)], s.beats - fixed, end - fixedTime, early);
        }
    }
}

Timeline buildTimeline(const std::vector<Section>& sections) {
    Timeline tl;
    tl.scenes.resize(kSceneCount);
    std::vector<double> rowTime;
    std::vector<int> firstRow;
    double time = 0;
    uint64_t frame = 0;
    int order = 0;
    for (const Section& s : sections) {
        firstRow.push_back(int(rowTime.size()));
        tl.sectionStart.push_back(time);
        if (s.scene < kSceneCount) {
            tl.scenes[size_t(s.scene)].order = order;
            tl.scenes[size_t(s.scene)].frame = frame;
        } else {
            tl.closingOrder = order;
            tl.closingFrame = frame;
        }
        // Each section starts on a fresh pattern. For example, 120 rows take (120 + 63) / 64 = 2
        // orders.
        order += int((s.rows.size() + kS3mRows - 1) / kS3mRows);
        for (size_t r = 0; r < s.rows.size(); r++) {
            rowTime.push_back(time);
            // Time and frames advance by the tempo of the beat that holds this row, so beatTempo
            // needs an entry for every row / kRowsPerBeat.
            time += rowSeconds(s.beatTempo[r / kRowsPerBeat]);
            frame += uint64_t(rowFrames(s.beatTempo[r / kRowsPerBeat]));
        }
    }
    // One extra entry holds the music's end, so the row just past the last section has a time for
    // loopEnd and end events.
    rowTime.push_back(time);
    for (size_t i = 0; i < sections.size(); i++) {
        const Section& s = sections[i];
        for (const SyncMark& m : s.syncs) {
            int row = firstRow[i] + m.row;
            tl.events.push_back({m.scene, m.value, row, rowTime[size_t(row)]});
        }
        if (s.scene < kSceneCount) {
            const SceneInfo& plan = SceneTable[s.scene];
            TimelineScene& scene = tl.scenes[size_t(s.scene)];
            scene.start = tl.sectionStart[i] + kFrameSeconds;
            // A scene with no end clock runs to the end of all the music, unless the end event
            // below cuts it short.
            scene.end =
                plan.endClock ? scene.start + sceneSeconds(plan.endClock, plan.speed) : time;
            // The end event sits on the next section's first row, so the last section never gets
            // one.
            if (plan.endEvent && i + 1 < sections.size()) {
                int row = firstRow[i + 1];
                tl.events.push_back({s.scene, plan.endEvent, row, rowTime[size_t(row)]});
                scene.end = std::min(scene.end, rowTime[size_t(row)]);
                if (!plan.endClock) scene.end = rowTime[size_t(row)];
            }
        }
        if (s.loopRow >= 0) {
            tl.loopStart = rowTime[size_t(firstRow[i] + s.loopRow)];
            tl.loopEnd = rowTime[size_t(firstRow[i]) + s.rows.size()];
        }
    }
    // The stable sort keeps insertion order within a row, so an end event stays ahead of the next
    // section's own syncs on that same row.
    std::stable_sort(tl.events.begin(), tl.events.end(),
                     [](const TimelineEvent& a, const TimelineEvent& b) { return a.row < b.row; });
    return tl;
}

// Returns an empty string when every check passes; otherwise it returns a message for the first
// failure found.
std::string checkTimeline(const Timeline& tl) {
    char line[200];
    for (int i = 0; i < kSceneCount; i++) {
        const TimelineScene& s = tl.scenes[size_t(i)];
        if (s.end <= s.start) {
            std::snprintf(line, sizeof line, "scene %d has no time", i);
            return line;
        }
        // Scenes are checked in index order, and each must start no earlier than the end of the
        // one before.
        if (i > 0 && s.start < tl.scenes[size_t(i - 1)].end) {
            std::snprintf(line, sizeof line, "scene %d starts before scene %d ends", i, i - 1);
            return line;
        }
    }
    for (const TimelineEvent& e : tl.events) {
        const TimelineScene& s = tl.scenes[size_t(e.scene)];
        if (e.time < s.start || e.time > s.end) {
            std::snprintf(line, sizeof line, "event %d at %.3f s lies outside scene %d", e.value,
                          e.time, e.scene);
            return line;
        }
    }
    return {};
}

// For each scene it lists start, length, end, order, frame, how the scene ends and its events,
// then the closing loop's span.
std::string timelineText(const Timeline& tl) {
    std::string out = "velmora.s3m: the scenes as the music runs them (seconds from the start "
                      "of the music; event times also from the scene's start)\n";
    char line[200];
    for (int i = 0; i < kSceneCount; i++) {
        const SceneInfo& plan = SceneTable[i];
        const TimelineScene& s = tl.scenes[size_t(i)];
        std::snprintf(line, sizeof line,
                      "\nscene %2d %-9s start %8.3f  length %7.3f  end %8.3f  order %3d  frame %9llu\n",
                      i, plan.name, s.start, s.end - s.start, s.end, s.order,
                      (unsigned long long)s.frame);
        out += line;
        if (plan.endClock)
            std::snprintf(line, sizeof line, "  ends itself at clock %d, speed %.3f: %.3f s%s\n",
                          plan.endClock, double(plan.speed),
                          sceneSeconds(plan.endClock, plan.speed),
                          plan.endEvent ? "; its end event comes just before" : "");
        else
            std::snprintf(line, sizeof line, "  ended by the music\n");
        out += line;
        for (const TimelineEvent& e : tl.events)
            if (e.scene == i) {
                std::snprintf(line, sizeof line,
                              "  event %3d at %8.3f  (%7.3f in the scene)  row %d\n", e.value,
                              e.time, e.time - s.start, e.row);
                out += line;
            }
    }
    std::snprintf(line, sizeof line,
                  "\nclosing part from %.3f; its music loops from %.3f to %.3f (%.3f s) for ever\n",
                  tl.scenes[kSceneCount - 1].end, tl.loopStart, tl.loopEnd,
                  tl.loopEnd - tl.loopStart);
    out += line;
    std::snprintf(line, sizeof line, "closing part order %3d  frame %9llu\n", tl.closingOrder,
                  (unsigned long long)tl.closingFrame);
    out += line;
    return out;
}

} // namespace forge
