// The recorded path reader on any bytes, as a loose file (14-byte keys) and as the only asset
// of an archive (16-byte keys); the keys read then go through the spline set-up and a few
// evaluations, as the scenes use them. Either ends normally or in its numbered error.
#include "assets/data_source.h"
#include "effects/common/path_file.h"
#include "fuzz_support.h"
#include "scene3d/track.h"

#include <string>

namespace {

void readAndEvaluate(const char* name) {
    Track track;
    readPath(name, track);
    setUpVectorSpline(track);
    for (int32_t frame : {0, 1, 700, 65535})
        evalVector(&track, frame, TrackMode::Repeat);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile loose, archive;
    loose.write(data, size);
    const std::string path = loose.path();
    const std::string directory = path.substr(0, path.rfind('/') + 1);
    const std::string name = path.substr(path.rfind('/') + 1);
    endsOrFails([&] {
        dataSource.open("", directory.c_str(), 0);
        readAndEvaluate(name.c_str());
    });

    const std::string packed = asArchive(data, size, "p.a");
    archive.write(reinterpret_cast<const uint8_t*>(packed.data()), packed.size());
    endsOrFails([&] {
        dataSource.open(archive.path(), "", 1);
        readAndEvaluate("p.a");
    });
    dataSource.close();
    return 0;
}
