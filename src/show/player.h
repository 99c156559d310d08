#pragma once
// What a viewer does besides watching: starting at a part, and the keys while the show runs.
//
//   partByName(text)         0..11 for a scene (its name in any case, or its number), 12 for
//                            "closing"; -1 for anything else
//   partListText(timeline)   the running order, with start times and lengths when known
//   viewerBetweenFrames()    after every presentation: takes the keys; Space holds the show
//                            here (picture, music and show clock) until pressed again; Tab
//                            and F1 switch the overlay and the key list
//   Up, Down, M              the music's volume in steps of 10 (0..100 %), mute or unmute (a
//                            step unmutes); each change is shown for a moment in the bottom
//                            right corner. Only what is heard changes: the module, its events
//                            and every frame stay as they are
//   takeJump()               the part Right or Left asked for, once; -1 when none
//   startPartMusic(part)     starts (or moves) the music at the part's place in a full run
//   rehearse(scene, index)   runs a scene to its end as the full show would, without
//                            presenting it, so the next scene gets its last picture
//   rehearse(scene, index, lengthMs)
//                            the same for the scene's first lengthMs of show time at most
//
// Headless, with whole milliseconds per presentation (--fps 25, 50, ...), a part started
// this way sees the same presentations, clocks and sync events as in a full run, provided
// the part before it ended on the music's event (or this is where the music starts).
#include "show/timeline.h"

#include <cstdint>
#include <string>

class Scene;

constexpr int kClosingPartIndex = kSceneCount;

int partByName(const std::string& text);
const char* partName(int part);
std::string partListText(const ShowTimeline* timeline);

// The timeline the show plays by (nullptr: none was found).
void useTimeline(const ShowTimeline* timeline);
// The part now running, for the overlay and the keys.
void setCurrentPart(int part);

void viewerBetweenFrames();
// The music's volume (0..100 %, unmuted), as --volume gives it at start; remembered nowhere.
void setViewerVolume(int percent);
int viewerVolume();
bool viewerMuted();
int takeJump();
bool startPartMusic(int part);
void rehearse(Scene& scene, int index, uint32_t lengthMs = UINT32_MAX);

// The keys, one per line ("Space  pause or go on"), for --help, the README and F1.
extern const char* const ViewerKeyList;
