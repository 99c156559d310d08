// velmora: the show. Everything happens in runShow; this file only reads the command line.
#include "show/options.h"
#include "show/show.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The scenes allocate their pictures when they start, inside a timed frame. Fresh memory costs
// a page fault per 4 KiB on its first touch (Foc's five fields took 1.7 ms of a frame that way),
// so the heap is made and touched once here, larger than the show ever holds at a time, and
// kept: large blocks come from it rather than from fresh mappings, and it is never trimmed.
void prepareHeap() {
#if defined(__GLIBC__)
    constexpr size_t kHeap = size_t(48) << 20;
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    if (auto* heap = static_cast<volatile char*>(std::malloc(kHeap))) {
        for (size_t at = 0; at < kHeap; at += 4096)
            heap[at] = 0;
        std::free(const_cast<char*>(heap));
    }
#endif
}

} // namespace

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
        std::fprintf(stderr, "velmora: %s; see velmora --help\n", error.c_str());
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
    prepareHeap();
    int status = runShow(options);
    // The show ends at once: the global objects are not torn down on this path.
    std::fflush(nullptr);
    std::_Exit(status);
}
