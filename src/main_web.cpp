// velmora in a web page: the page passes the show's options as the command line (built from
// its address), plus, for its tests, "--mark PART:MS,..." naming moments at which the canvas is
// hashed: MS milliseconds of show time from the part's first step, PART a scene's name or
// "EndPart". Once every moment has been seen the show ends as Escape would. The page is told
// the name of each part as its first step is presented.
#include "assets/scene_table.h"
#include "platform/display.h"
#include "platform/web_page.h"
#include "show/options.h"
#include "show/show.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Moment {
    std::string part;
    int ms = 0;
    bool seen = false;
};

struct Marks {
    std::vector<Moment> moments;
    int fps = 60;
    int part = -1;
    int stepInPart = 0;
    size_t left = 0;
} marks;

void watchStep(int part, double) {
    const std::string name = part == kClosingPart ? "EndPart" : SceneTable[part].name;
    if (part != marks.part) {
        marks.part = part;
        marks.stepInPart = 0;
        webPartStarted(name.c_str());
    }
    for (Moment& m : marks.moments)
        if (!m.seen && m.part == name && int64_t(m.ms) * marks.fps / 1000 == marks.stepInPart) {
            m.seen = true;
            webMarkMoment((m.part + ":" + std::to_string(m.ms)).c_str());
            --marks.left;
        }
    ++marks.stepInPart;
    if (!marks.moments.empty() && marks.left == 0) quitRequested = 1;
}

// "Sala:2000,EndPart:5000" into moments; false when a moment is not PART:MS.
bool parseMarks(const std::string& text) {
    std::istringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        const size_t colon = item.find(':');
        if (colon == std::string::npos || colon == 0) return false;
        char* end = nullptr;
        const long ms = std::strtol(item.c_str() + colon + 1, &end, 10);
        if (*end != '\0' || ms < 0) return false;
        marks.moments.push_back({item.substr(0, colon), int(ms)});
    }
    marks.left = marks.moments.size();
    return !marks.moments.empty();
}

} // namespace

int main(int argc, char** argv) {
    std::vector<const char*> args;
    std::string markList;
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]) == "--mark" && i + 1 < argc) {
            markList = argv[++i];
            continue;
        }
        args.push_back(argv[i]);
    }
    Options options;
    std::string error;
    if (parseOptions(int(args.size()), args.data(), options, error) != ParseResult::Run) {
        std::fprintf(stderr, "velmora: %s\n", error.empty() ? "nothing to run" : error.c_str());
        return 2;
    }
    if (!markList.empty() && !parseMarks(markList)) {
        std::fprintf(stderr, "velmora: bad moments: %s\n", markList.c_str());
        return 2;
    }
    options.warmUp = true;
    marks.fps = options.fps;
    watchSteps(watchStep); // a timedemo takes the steps over: it tells the page nothing
    int status = runShow(options);
    std::fflush(nullptr);
    std::_Exit(status);
}
