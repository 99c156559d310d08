// The music's timeline on any bytes: it reads, or ends in its numbered error.
#include "fuzz_support.h"
#include "show/timeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile file;
    file.write(data, size);
    endsOrFails([&] {
        ShowTimeline timeline;
        readTimeline(file.path(), timeline);
    });
    return 0;
}
