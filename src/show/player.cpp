#include "show/player.h"

#include "core/gentle.h"
#include "core/scene.h"
#include "platform/display.h"
#include "platform/module_renderer.h"
#include "platform/music.h"
#include "platform/ticks.h"
#include "show/sync.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

const char* const ViewerKeyList = "Space      pause, or go on\n"
                                  "Right      next scene\n"
                                  "Left       previous scene (or this one again)\n"
                                  "Tab        information overlay on or off\n"
                                  "F1         this list of keys on or off\n"
                                  "Up/Down    music volume up or down by 10%\n"
                                  "M          mute or unmute the music\n"
                                  "G          gentle mode on or off (limits flashing)\n"
                                  "Alt+Enter  fullscreen or window\n"
                                  "F12        save a screenshot\n"
                                  "Escape     quit\n";

namespace {

constexpr int kNoEventsIndex = 12; // a sceneIndex the sync dispatch gives no event to

const ShowTimeline* timeline = nullptr;
int currentPart = 0;
bool paused = false, overlayOn = false, helpOn = false;
int jumpTarget = -1;

// The music's volume, and how long its corner note stays (real time: it shows while paused).
constexpr auto kVolumeNoteTime = std::chrono::milliseconds(1500);
int volumeLevel = 100;
bool volumeMuted = false;
std::chrono::steady_clock::time_point volumeNoteUntil{};

bool volumeNoteShown() {
    return std::chrono::steady_clock::now() < volumeNoteUntil;
}

// Presentations per second of real time, counted over the last whole second.
int framesThisSecond = 0, framesPerSecond = 0;
std::chrono::steady_clock::time_point secondStart = std::chrono::steady_clock::now();

// --- A 5x7 font for the overlay: each glyph is seven rows of five pixels, '#' lit. Every
// letter and digit has a shape of its own (O and 0, I and 1, S and 5, B and 8 differ), and a
// glyph with its one blank column and two blank rows reads at 320x200 without enlargement.

constexpr int kGlyphWidth = 5, kGlyphHeight = 7;
constexpr int kCellWidth = kGlyphWidth + 1, kLineHeight = kGlyphHeight + 2;

struct Glyph {
    char c;
    const char* rows[kGlyphHeight];
};

constexpr Glyph kGlyphs[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'/', {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."}},
    {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
    {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
    {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}},
    {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {'\'', {"..#..", "..#..", ".#...", ".....", ".....", ".....", "....."}},
};

// Lower case is drawn in capitals.
const char* const* glyphRows(char c) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return g.rows;
    return nullptr; // a space, or a character the font lacks: left blank
}

struct Canvas {
    uint32_t* pixels;
    int width, height, scale;

    // Halves the brightness of a box, so the text reads over any picture.
    void shade(int x0, int y0, int w, int h) {
        for (int y = std::max(y0, 0); y < std::min(y0 + h, height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x0 + w, width); ++x) {
                uint32_t& p = pixels[y * width + x];
                p = (p >> 2) & 0x3F3F3F;
            }
    }
    void text(int x, int y, const char* s, uint32_t colour) {
        for (; *s; ++s, x += kCellWidth * scale) {
            const char* const* rows = glyphRows(*s);
            if (!rows) continue;
            for (int r = 0; r < kGlyphHeight; ++r)
                for (int c = 0; c < kGlyphWidth; ++c)
                    if (rows[r][c] == '#') dot(x + c * scale, y + r * scale, colour);
        }
    }
    void dot(int x, int y, uint32_t colour) {
        for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx)
                if (x + dx < width && y + dy < height) pixels[(y + dy) * width + x + dx] = colour;
    }
};

struct Box {
    int x, y, w, h;
};

// The size of the shaded box holding `lines` (newline-separated).
Box panelBox(const Canvas& canvas, const std::string& lines) {
    int count = 0, longest = 0, length = 0;
    for (char c : lines + "\n") {
        if (c == '\n') {
            ++count;
            longest = std::max(longest, length);
            length = 0;
        } else {
            ++length;
        }
    }
    const int s = canvas.scale;
    return {0, 0, longest * kCellWidth * s + 5 * s, count * kLineHeight * s + 3 * s};
}

// Draws `lines` in a shaded box with its top left corner at (x0, y0).
void panelAt(Canvas& canvas, const std::string& lines, int x0, int y0) {
    const Box box = panelBox(canvas, lines);
    const int s = canvas.scale;
    canvas.shade(x0, y0, box.w, box.h);
    int y = y0 + 3 * s;
    size_t from = 0;
    while (from <= lines.size()) {
        size_t to = lines.find('\n', from);
        if (to == std::string::npos) to = lines.size();
        canvas.text(x0 + 3 * s, y, lines.substr(from, to - from).c_str(), 0xF0F0F0);
        y += kLineHeight * s;
        from = to + 1;
    }
}

// Draws `lines` (newline-separated) in a shaded box at the top left, or the top right.
void panel(Canvas& canvas, const std::string& lines, bool right) {
    const int s = canvas.scale;
    const Box box = panelBox(canvas, lines);
    panelAt(canvas, lines, right ? canvas.width - box.w - 2 * s : 2 * s, 2 * s);
}

std::string overlayText() {
    char text[300];
    int32_t order = -1, row = -1;
    musicPosition(order, row);
    const int sync = lastSyncEvent();
    char syncText[16] = "-";
    if (sync >= 0) std::snprintf(syncText, sizeof syncText, "%d", sync);
    // The part's own time, from its start, in the show's milliseconds (which stop while
    // paused and follow the virtual clock headless).
    const double seconds = double(tickCount() - clockOrigin) / 1000.0;
    std::snprintf(text, sizeof text, "%s (%d)\ntime %.1f s\nfps %d\nsync %s\norder %d row %d%s%s",
                  partName(currentPart), currentPart, seconds, framesPerSecond, syncText, order,
                  row, gentleOn() ? "\ngentle" : "", paused ? "\npaused" : "");
    return text;
}

// The volume note: one line in a shaded box in the bottom right corner.
void volumeNote(Canvas& canvas) {
    char text[32];
    if (volumeMuted)
        std::snprintf(text, sizeof text, "muted");
    else
        std::snprintf(text, sizeof text, "volume %d%%", volumeLevel);
    const int s = canvas.scale, w = int(std::strlen(text)) * 4 * s + 5 * s, h = 11 * s;
    const int x0 = canvas.width - w - 2 * s, y0 = canvas.height - h - 2 * s;
    canvas.shade(x0, y0, w, h);
    canvas.text(x0 + 3 * s, y0 + 3 * s, text, 0xF0F0F0);
}

void paintOverlay(uint32_t* pixels, int width, int height) {
    Canvas canvas{pixels, width, height, width >= 640 ? 2 : 1};
    if (volumeNoteShown()) volumeNote(canvas);
    const std::string info = overlayOn ? overlayText() : "";
    if (overlayOn) panel(canvas, info, false);
    if (helpOn) {
        std::string keys = ViewerKeyList;
        if (!keys.empty() && keys.back() == '\n') keys.pop_back();
        // Beside the overlay when both fit across, else below it.
        const int s = canvas.scale;
        const Box list = panelBox(canvas, keys);
        const Box beside = overlayOn ? panelBox(canvas, info) : Box{0, 0, 0, 0};
        const bool below = overlayOn && beside.w + list.w + 6 * s > canvas.width;
        panelAt(canvas, keys, canvas.width - list.w - 2 * s, below ? beside.h + 4 * s : 2 * s);
    }
}

void countFrame() {
    ++framesThisSecond;
    const auto now = std::chrono::steady_clock::now();
    if (now - secondStart >= std::chrono::seconds(1)) {
        framesPerSecond = framesThisSecond;
        framesThisSecond = 0;
        secondStart = now;
    }
}

void applyKeys(const ViewerKeys& keys) {
    if (keys.pause % 2) paused = !paused;
    if (keys.overlay % 2) overlayOn = !overlayOn;
    if (keys.help % 2) helpOn = !helpOn;
    if (keys.volume != 0 || keys.mute % 2) {
        if (keys.volume != 0) {
            volumeLevel = std::clamp(volumeLevel + 10 * keys.volume, 0, 100);
            volumeMuted = false;
        }
        if (keys.mute % 2) volumeMuted = !volumeMuted;
        musicSetVolume(volumeMuted ? 0 : volumeLevel);
        volumeNoteUntil = std::chrono::steady_clock::now() + kVolumeNoteTime;
    }
    if (keys.gentle % 2) setGentle(!gentleOn());
    setFramePainter(overlayOn || helpOn || volumeNoteShown() ? paintOverlay : nullptr);
    if (keys.jump != 0 && timeline)
        jumpTarget = std::clamp(currentPart + keys.jump, 0, kClosingPartIndex);
}

// The time in ms from the start of the music of the first presentation (at `fps`, counted
// from the music's start) by which the row starting at sample frame `frame` has been heard.
uint32_t presentationAt(uint64_t frame, int fps) {
    const uint64_t heard = frame - frame % kSliceFrames; // the slice its events are queued at
    for (uint64_t j = heard * uint64_t(fps) / kMusicRate;; ++j) {
        const uint64_t ms = j * 1000 / uint64_t(fps);
        if (ms * kMusicRate / 1000 >= heard) return uint32_t(ms);
    }
}

int presentationRate() {
    const DisplayConfig& display = displayConfig();
    return display.headless ? display.fps : 60;
}

} // namespace

int partByName(const std::string& text) {
    if (strcasecmp(text.c_str(), "closing") == 0) return kClosingPartIndex;
    for (int k = 0; k < kSceneCount; ++k)
        if (strcasecmp(text.c_str(), SceneTable[k].name) == 0) return k;
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    const bool digits = !text.empty() && text[0] >= '0' && text[0] <= '9';
    if (digits && *end == 0 && number < kSceneCount) return int(number);
    return -1;
}

const char* partName(int part) {
    return part >= 0 && part < kSceneCount ? SceneTable[part].name : "closing";
}

std::string partListText(const ShowTimeline* known) {
    std::string text = known ? "    part       start    length\n" : "";
    for (int k = 0; k < kPartCount; ++k) {
        char line[100];
        if (known) {
            const PartSlot& s = known->parts[k];
            const int minutes = int(s.start) / 60;
            const double seconds = s.start - 60 * minutes;
            if (k < kSceneCount)
                std::snprintf(line, sizeof line, "%2d  %-9s %2d:%06.3f  %6.1f s\n", k, partName(k),
                              minutes, seconds, s.length);
            else
                std::snprintf(line, sizeof line, "    %-9s %2d:%06.3f  until quit\n", partName(k),
                              minutes, seconds);
        } else if (k < kSceneCount) {
            std::snprintf(line, sizeof line, "%2d  %s\n", k, partName(k));
        } else {
            std::snprintf(line, sizeof line, "    %s\n", partName(k));
        }
        text += line;
    }
    return text;
}

void useTimeline(const ShowTimeline* known) {
    timeline = known && known->loaded ? known : nullptr;
}

void setCurrentPart(int part) {
    currentPart = part;
}

void viewerBetweenFrames() {
    countFrame();
    applyKeys(takeViewerKeys());
    if (!paused) return;
    holdTicks(true);
    musicPause(true);
    while (paused && !quitRequested && jumpTarget < 0) {
        presentFrame(FrameBuffer32); // the overlay and the keys stay alive
        sleepMilliseconds(10);
        applyKeys(takeViewerKeys());
    }
    paused = false;
    holdTicks(false);
    musicPause(false);
}

void setViewerVolume(int percent) {
    volumeLevel = std::clamp(percent, 0, 100);
    volumeMuted = false;
    volumeNoteUntil = {};
    musicSetVolume(volumeLevel);
}

int viewerVolume() {
    return volumeLevel;
}

bool viewerMuted() {
    return volumeMuted;
}

int takeJump() {
    const int target = jumpTarget;
    jumpTarget = -1;
    return target;
}

bool startPartMusic(int part) {
    if (!timeline) return false;
    const PartSlot& slot = timeline->parts[part];
    // The rows up to the slot's presentation belong to the part before (its end event among
    // them): no scene hears them.
    sceneIndex = kNoEventsIndex;
    return musicSeek(slot.order, slot.frame, presentationAt(slot.frame, presentationRate()));
}

void rehearse(Scene& scene, int index, uint32_t lengthMs) {
    if (!timeline) return;
    const int fps = presentationRate();
    const uint32_t from = presentationAt(timeline->parts[index].frame, fps);
    const uint32_t end = presentationAt(timeline->parts[index + 1].frame, fps);
    const uint32_t to = end - from > lengthMs ? from + lengthMs : end;
    const SceneInfo& run = SceneTable[index];
    musicPause(true);
    beginRehearsal(fps);
    beginRehearsalTime(from);
    sceneIndex = kNoEventsIndex;
    restart(scene);
    // As in the full run: the scene ends itself, or the next part's first row (its end event)
    // is heard at the presentation that reaches `to`.
    while (!scene.finished.load(std::memory_order_relaxed) && tickCount() < to)
        step(scene, run.speed, run.setScenePalette);
    endRehearsalTime();
    endRehearsal();
    musicPause(false);
}
