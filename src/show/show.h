#pragma once
// The show entry: the fixed running order of the twelve scenes and the closing part.
//
//   runShow(options)      the whole program; returns the exit status
//   setupScenes/loadScenes/runScenes/destroyScenes
//                         the sequence in pieces, over any cast (tests run recording scenes)
//   fadeOut()             1.26 s of the tick source from the current palette to black
#include "assets/scene_table.h"
#include "show/options.h"

struct ShowCast;

// The closing part's index in the calls of a step watcher: after the twelve scenes.
constexpr int kClosingPart = kSceneCount;
// A step watcher is called after every step of a scene (part 0..11 in show order) and every
// frame of the closing part (kClosingPart) with the wall-clock time the step took in ms: the
// drawing plus the presentation, without the music played along with virtual time on the way.
// FrameBuffer32 then holds the frame just presented. The regression
// frames and --timedemo watch the run this way; nullptr watches nothing.
using StepWatcher = void (*)(int part, double ms);
void watchSteps(StepWatcher watcher);

int runShow(const Options& options);
// Development mode without a show: opens the data source on `dir` as its directory and sets
// every scene up, which runs the precalc of each scene whose marker file is missing from the
// working directory. No display, no music. Returns the exit status (0; failures are fatal).
int precalcScenes(const std::string& dir);

// The directory the show's data is read from: `given` (--data) when there is one; else the
// current directory if the module is there, else the installed data directory. Empty when
// neither has it; `looked` then lists where it looked.
std::string findDataDir(const std::string& given, std::string& looked);
// The parts in running order, with start times and lengths when the timeline is found.
std::string sceneListText(const Options& options);

void setupScenes(ShowCast& cast);
void loadScenes(ShowCast& cast);
// Runs the scenes from `first` on (Right and Left move among them); returns after Anim2, a
// quit, or Right into the closing part.
void runScenes(ShowCast& cast, int first = 0);
// The closing part, unless a quit came first.
void runClosingPart();
void destroyScenes(ShowCast& cast);

void fadeOut();

// The first line a run prints: the show flashes, and the gentle mode limits it (the second
// when the mode is on from the start).
extern const char* const FlashNotice;
extern const char* const FlashNoticeGentle;
// The text of the start-up question and its caption.
extern const char* const QuestionText;
extern const char* const QuestionCaption;
