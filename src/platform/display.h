#pragma once
// The show's display: a window (or nothing, headless) that shows FrameBuffer32.
//
//   openDisplay(w, h, title)   window + streaming texture + row converter; false on failure
//   presentFrame(frame)        pump events and the 10 ms timer, then show the frame
//   closeDisplay()
//
// Escape and a close request set quitRequested; minimising sets appActive to 0, restoring to 1.
// While appActive is 0 nothing is drawn, but the timer and the show go on.
// Headless, each presentation advances virtual time by 1000/fps ms (the remainder carried).
#include <cstdint>
#include <string>
#include <vector>

// Writes a frame of 0x00RRGGBB pixels to a picture file; false on failure. The display writes
// no file format itself: the show hands it the PNG writer.
using FrameWriter = bool (*)(const std::string& path, const uint32_t* pixels, int width,
                             int height);

struct DisplayConfig {
    bool headless = false;
    int fps = 60;                     // headless presentations per second of virtual time
    bool windowed = false;            // false: desktop fullscreen
    std::string framesDir;            // non-empty: write presented frames as numbered PNG files
    int frameStep = 1;                // write every frameStep-th presentation
    FrameWriter writeFrame = nullptr; // --frames and the F12 screenshot; nullptr: none written
    int64_t quitAfterMs = -1;         // >= 0: quit this long after armQuitAfter(), pauses count
};

extern int32_t quitRequested;
extern int32_t appActive;
// display width x height pixels of 0x00RRGGBB; allocated by the show, filled by presentScreen.
extern uint32_t* FrameBuffer32;

void configureDisplay(const DisplayConfig& config);
const DisplayConfig& displayConfig();

// True when a window can be opened (a display server answers). Always true headless.
bool displayAvailable();
// The start-up Yes/No question: 1 yes, 0 no, -1 when no box could be shown.
int askYesNo(const char* text, const char* caption);

bool openDisplay(int width, int height, const char* title);
void presentFrame(const uint32_t* frame);
void closeDisplay();
int displayWidth();
int displayHeight();
// Wall-clock ms the display has given so far to its host's own work between presentations (the
// page's turns in a browser: its canvas, events and timers); 0 natively. The timedemo leaves it
// out of the scenes' times and reports it on its own.
double displayTurnMs();

// The periodic timer, run from the event pump of presentFrame, between frames.
void startDisplayTimer(uint32_t periodMs, void (*callback)());
void stopDisplayTimer();

// Starts the --quit-after count and the key script (the scenes have started).
void armQuitAfter();

// The viewer's keys besides Escape, Alt+Enter and F12, counted as they come; the show takes
// them (and so clears them) between frames.
struct ViewerKeys {
    int pause = 0;   // Space presses
    int jump = 0;    // Right adds one, Left takes one away
    int overlay = 0; // Tab presses
    int help = 0;    // F1 presses
    int volume = 0;  // Up adds one, Down takes one away
    int mute = 0;    // M presses
    int gentle = 0;  // G presses
};
ViewerKeys takeViewerKeys();
void addViewerKeys(const ViewerKeys& keys); // the window's key handler (and tests) add to them

// One key of a script played as if pressed: at `atMs` of the viewer's time since the scenes
// started (pauses included), `keys` are added as the window adds them, or `escape` quits as
// Escape does.
struct ScriptedKey {
    int64_t atMs = 0;
    ViewerKeys keys;
    bool escape = false;
};
// The keys to play, in time order, from armQuitAfter() on (none by default; configureDisplay
// clears them).
void setKeyScript(const std::vector<ScriptedKey>& keys);

// Draws over a copy of the frame just before it is shown (the viewer's overlay); the frame
// itself, and what --frames writes, stay as presented. nullptr: nothing is drawn.
using FramePainter = void (*)(uint32_t* pixels, int width, int height);
void setFramePainter(FramePainter painter);
// The pixels the display showed last (the frame with the painter's drawing when there is one);
// nullptr before the first.
const uint32_t* lastShownFrame();

// A rehearsal: presentations show, write and pump nothing; each only runs the timer and moves
// the tick source on by one frame period (at `fps`).
void beginRehearsal(int fps);
void endRehearsal();
bool inRehearsal(); // nothing is shown: the screen need not be converted

// Number of frames written by --frames so far.
int framesWritten();
// Empty, or "FILE: reason" for the first frame --frames could not write; none is written
// after it.
const std::string& frameWriteError();
