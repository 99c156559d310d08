// The recorded path reader on any bytes, as a loose file (14-byte keys) and as the only asset
// of an archive (16-byte keys); the keys read then go through the spline set-up and a few
// evaluations, as the scenes use them. Either ends normally or in its numbered error.
#include "assets/data_source.h"
#include "effects/common/path_file.h"
#include "fuzz_support.h"
#include "scene3d/track.h"

#include <string>

namespace {

// The input as the single asset "p.a" of an archive: its bytes, one 21-byte entry, the count.
std::string asArchive(const uint8_t* data, size_t size) {
    std::string out(reinterpret_cast<const char*>(data), size);
    std::string entry = "p.a";
    entry.resize(13, '\0');
    for (int k = 0; k < 4; ++k)
        entry += char(uint32_t(size) >> (8 * k));
    entry += std::string(4, '\0'); // offset 0
    return out + entry + char(1) + char(0);
}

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

    const std::string packed = asArchive(data, size);
    archive.write(reinterpret_cast<const uint8_t*>(packed.data()), packed.size());
    endsOrFails([&] {
        dataSource.open(archive.path(), "", 1);
        readAndEvaluate("p.a");
    });
    dataSource.close();
    return 0;
}
