#include "show/timeline.h"

#include "assets/files.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

[[noreturn]] void damaged(const std::string& path, int line, const char* why) {
    char detail[600];
    std::snprintf(detail, sizeof detail, "%s, line %d: %s", path.c_str(), line, why);
    fatalError(17, detail);
    std::abort(); // fatalError does not return
}

} // namespace

// The lines read are those the forge writes for the scenes and the closing part; every other
// line is for the reader's eyes and is skipped:
//   scene  9 Esfera    start  123.456  length  51.000  end  174.456  order  23  frame   5443200
//   closing part order  52  frame  16310400
bool readTimeline(const std::string& path, ShowTimeline& timeline) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    timeline = ShowTimeline{};
    bool seen[kPartCount] = {};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.size() > 200) damaged(path, number, "line too long");
        int index = -1, order = -1;
        char name[16] = {};
        double start = 0, length = 0, end = 0;
        uint64_t frame = 0;
        if (line.rfind("scene ", 0) == 0) {
            if (std::sscanf(line.c_str(),
                            "scene %d %15s start %lf length %lf end %lf order %d frame %" SCNu64,
                            &index, name, &start, &length, &end, &order, &frame) != 7)
                damaged(path, number, "not a scene line");
            if (index < 0 || index >= kSceneCount || std::strcmp(name, SceneTable[index].name))
                damaged(path, number, "no such scene");
            if (!(start >= 0 && start < 1e6 && length > 0 && length < 1e6))
                damaged(path, number, "time out of range");
        } else if (line.rfind("closing part order", 0) == 0) {
            if (std::sscanf(line.c_str(), "closing part order %d frame %" SCNu64, &order,
                            &frame) != 2)
                damaged(path, number, "not a closing part line");
            index = kSceneCount;
        } else {
            continue;
        }
        if (seen[index]) damaged(path, number, "part given twice");
        if (order < 0 || order > 255 || frame > (uint64_t(1) << 40))
            damaged(path, number, "position out of range");
        seen[index] = true;
        timeline.parts[index] = {start, length, order, frame};
    }
    for (int k = 0; k < kPartCount; ++k)
        if (!seen[k]) damaged(path, number, "a part is missing");
    // The closing part starts where the last scene ends.
    const PartSlot& last = timeline.parts[kSceneCount - 1];
    timeline.parts[kSceneCount].start = last.start + last.length;
    timeline.loaded = true;
    return true;
}
