// velmora: the show. Everything happens in runShow; this file only reads the command line.
#include "show/options.h"
#include "show/show.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    Options options;
    std::string error;
    switch (parseOptions(argc, argv, options, error)) {
    case ParseResult::Help:
        std::fputs(usageText().c_str(), stdout);
        return 0;
    case ParseResult::Version:
        std::printf("velmora %s\n", VELMORA_VERSION);
        return 0;
    case ParseResult::Error:
        std::fprintf(stderr, "velmora: %s\n\n%s", error.c_str(), usageText().c_str());
        return 2;
    case ParseResult::UnknownScene:
        std::fprintf(stderr, "velmora: %s; the show's parts are:\n%s", error.c_str(),
                     sceneListText(options).c_str());
        return 2;
    case ParseResult::Run:
        break;
    }
    if (options.listScenes) {
        std::fputs(sceneListText(options).c_str(), stdout);
        return 0;
    }
    int status = runShow(options);
    // The show ends at once: the global objects are not torn down on this path.
    std::fflush(nullptr);
    std::_Exit(status);
}
