// velmora-flashcheck: reports the seconds of a recording that flash more than the guidelines
// allow (flash_check.h), from a video, a folder of PNG frames or raw frames on standard input.
#include "flashcheck/flash_check.h"
#include "flashcheck/frame_source.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Printed in full for --help, and after the reason for every command-line error.
const char* const Usage =
    "Usage: velmora-flashcheck [OPTION]... VIDEO\n"
    "       velmora-flashcheck [OPTION]... --frames DIR\n"
    "       velmora-flashcheck [OPTION]... --raw WxH < FRAMES\n"
    "Reports, per second, whether the frames pass the general flash threshold and the red flash\n"
    "threshold: no more than three flashes in any one second over a quarter of the picture or\n"
    "of any 10-degree field (a flash: two opposing changes of relative luminance of 10% or more\n"
    "with the darker state below 0.8; for red, of saturated red). A summary line ends the report.\n\n"
    "  --frames DIR    the PNG files in DIR in name order (a --frames run of the show)\n"
    "  --raw WxH       frames of W x H RGB pixels, 3 bytes each, on standard input\n"
    "  --fps N         frames per second of --frames and --raw (default 60)\n"
    "  --grid WxH      the cells the picture is measured in (default 16x12)\n"
    "  --distance D    viewing distance in picture heights, for the 10-degree field (default 3)\n"
    "  --all           a line for every second, not only for those that fail\n"
    "  --help          show this text\n\n"
    "Exit status: 0 nothing fails, 1 the input cannot be read, 2 a bad command line,\n"
    "3 some second fails.\n";

// Parses two decimal numbers joined by a single x, both within low..high. "16x12" gives 16 and 12,
// while "16x", "16x12a", and "0x5" with low 1 are refused. w and h are written only when both
// numbers pass.
bool parseSize(const char* text, int low, int high, int& w, int& h) {
    char* end = nullptr;
    errno = 0;
    const long a = std::strtol(text, &end, 10);
    if (errno || end == text || *end != 'x') return false;
    const char* second = end + 1;
    const long b = std::strtol(second, &end, 10);
    if (errno || end == second || *end || a < low || a > high || b < low || b > high) return false;
    w = int(a);
    h = int(b);
    return true;
}

// Accepts only one finite number in low..high with nothing after it, so "60fps", "inf" and
// out-of-range values are refused and out keeps its old value.
bool parseNumber(const char* text, double low, double high, double& out) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (errno || end == text || *end || !std::isfinite(v) || v < low || v > high) return false;
    out = v;
    return true;
}

// Every command-line mistake ends here, with exit status 2.
int usageError(const std::string& why) {
    std::fprintf(stderr, "velmora-flashcheck: %s\n\n%s", why.c_str(), Usage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string framesDir, video;
    int rawWidth = 0, rawHeight = 0;
    double fps = 60.0;
    bool all = false;
    flashcheck::CheckSettings settings;
    // Options may come in any order, and each value option consumes the next argument. A lone "-"
    // is taken as an input name, not as an option.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (arg == "--all") {
            all = true;
        } else if (arg == "--frames" || arg == "--raw" || arg == "--fps" || arg == "--grid" ||
                   arg == "--distance") {
            if (!hasValue) return usageError(arg + " needs a value");
            const char* v = argv[++i];
            bool ok = true;
            // An empty folder name is refused, because an empty framesDir is how the code below
            // tells that --frames was not given.
            if (arg == "--frames") ok = *v && (framesDir = v, true);
            else if (arg == "--raw") ok = parseSize(v, 1, 8192, rawWidth, rawHeight);
            else if (arg == "--fps") ok = parseNumber(v, 1.0, 1000.0, fps);
            else if (arg == "--grid")
                ok = parseSize(v, 1, 256, settings.gridWidth, settings.gridHeight);
            else ok = parseNumber(v, 0.1, 100.0, settings.distance);
            if (!ok) return usageError("bad value for " + arg + ": " + v);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option: " + arg);
        } else if (video.empty()) {
            video = arg;
        } else {
            return usageError("one input at a time: " + video + " and " + arg);
        }
    }
    // A rawWidth above zero marks --raw, since parseSize never accepts a width below 1. Exactly
    // one of the three inputs must be present.
    const int inputs = !framesDir.empty() + (rawWidth > 0) + !video.empty();
    if (inputs != 1)
        return usageError(inputs ? "one input at a time" : "no input: give a video, --frames DIR "
                                                           "or --raw WxH");

    std::string error;
    std::unique_ptr<flashcheck::FrameSource> source;
    // Only the folder and the video can fail to open here; raw frames are checked as they are
    // read.
    if (!framesDir.empty()) source = flashcheck::openFrameFolder(framesDir, fps, error);
    else if (rawWidth > 0)
        source = flashcheck::openRawFrames(stdin, "standard input", rawWidth, rawHeight, fps);
    else source = flashcheck::openVideoFile(video, error);
    if (!source) {
        std::fprintf(stderr, "velmora-flashcheck: %s\n", error.c_str());
        return 1;
    }

    flashcheck::FlashCheck check(settings);
    flashcheck::Frame frame;
    size_t printed = 0;
    bool headed = false;
    while (source->next(frame, error)) {
        // A frame whose size differs from the first stops the loop with the reason in error, and
        // that is handled below in the same way as a source failure.
        if (!check.addFrame(frame.pixels.data(), frame.width, frame.height, frame.seconds,
                            error))
            break;
        // The heading waits for the first accepted frame, because the field's size in cells
        // depends on the picture size that the check has just taken.
        if (!headed) {
            std::printf("%dx%d frames, a grid of %dx%d cells; at %g picture heights a 10-degree "
                        "field is %dx%d cells\n",
                        frame.width, frame.height, settings.gridWidth, settings.gridHeight,
                        settings.distance, check.fieldColumns(), check.fieldRows());
            headed = true;
        }
        // A second is reported once the frames have moved past it.
        const auto& seconds = check.seconds();
        // The last second in the list can still gain frames, so only the seconds before it are
        // printed. With three seconds listed, the first two go out and the third waits.
        for (; printed + 1 < seconds.size(); ++printed)
            if (all || seconds[printed].fails())
                std::printf("%s\n", flashcheck::secondLine(seconds[printed]).c_str());
    }
    // next() leaves error empty at a normal end, so any text here means a read failure or a size
    // mismatch. stdout is flushed first so that the seconds already printed appear before the
    // message.
    if (!error.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "velmora-flashcheck: %s\n", error.c_str());
        return 1;
    }
    // An input that opened but yielded no frame is an error, not a pass.
    if (check.frames() == 0) {
        std::fprintf(stderr, "velmora-flashcheck: %s: no frames\n",
                     !video.empty() ? video.c_str()
                     : rawWidth     ? "standard input"
                                    : framesDir.c_str());
        return 1;
    }
    const auto& seconds = check.seconds();
    // After the last frame every second is final, including the one the loop held back.
    for (; printed < seconds.size(); ++printed)
        if (all || seconds[printed].fails())
            std::printf("%s\n", flashcheck::secondLine(seconds[printed]).c_str());
    std::printf("%s\n", flashcheck::summaryLine(check).c_str());
    // Status 3 when any second fails by either rule, otherwise 0.
    return check.failingSeconds() ? 3 : 0;
}
