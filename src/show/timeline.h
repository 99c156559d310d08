#pragma once
// The music's timeline as the show reads it ("velmora-timeline.txt", written by the forge next
// to the module): where each scene's section starts in the module, when the scene starts and
// how long it runs. Only starting the show at a scene and the scene list need it.
//
//   readTimeline(path, timeline)   false when there is no such file; a file that is there but
//                                  not a timeline ends the show with error 17 and the line
#include "assets/scene_table.h"

#include <cstdint>
#include <string>

constexpr int kPartCount = kSceneCount + 1; // the twelve scenes, then the closing part
constexpr const char* kTimelineName = "velmora-timeline.txt";

struct PartSlot {
    double start = 0;   // seconds from the start of the music
    double length = 0;  // seconds; 0 for the closing part, which runs until the viewer quits
    int order = 0;      // the module's order the part's music starts with
    uint64_t frame = 0; // the sample frame of that order's first row in a run from the start
};

struct ShowTimeline {
    bool loaded = false;
    PartSlot parts[kPartCount];
};

bool readTimeline(const std::string& path, ShowTimeline& timeline);
