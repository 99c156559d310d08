/*
 * Parses the command line against one static table of OptionSpec entries, which also yields the
 * --help text. parseOptions walks argv, matches each argument exactly against the table, takes its
 * value inline after '=' or from the next argument, and calls the entry's apply function on the
 * caller's Options. An apply function that refuses its value gives the reason through refuse(),
 * which stores it in valueProblem; parseOptions clears valueProblem before each call and reads it
 * afterwards. Options are applied in command-line order, so a later option overwrites what an
 * earlier one set.
 */
#include "show/options.h"

#include "show/key_script.h"
#include "show/player.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// The --help and --version entries have no apply function; parseOptions returns before it would
// call one.
struct OptionSpec {
    const char* name;
    const char* value; // nullptr: a flag without a value
    const char* help;
    std::function<bool(Options&, const char*)> apply; // false: bad value (see refuse())
};

// Why the value being applied was refused, in a few words ("must be 320 or 640"); an apply
// function that returns false without saying gets "expected " and the option's value name.
std::string valueProblem;

// Always returns false, so an apply function can end with `return refuse(...)` or `ok ||
// refuse(...)`.
bool refuse(const std::string& why) {
    valueProblem = why;
    return false;
}

// keyScript first holds the argument itself; for "@FILE" it is replaced by the file's contents,
// `text + 1` skipping the '@'. The script is parsed only to check it: the keys are dropped, and
// the text is what Options keeps.
bool parseKeys(const char* text, Options& o) {
    std::string why;
    o.keyScript = text;
    if (text[0] == '@' && !readKeyScript(text + 1, o.keyScript, why)) return refuse(why);
    std::vector<ScriptedKey> keys;
    return parseKeyScript(o.keyScript, keys, why) || refuse(why);
}

// Base 10 only. `end == text` refuses an empty string, `*end` refuses trailing text such as
// "12abc", and errno refuses a value beyond long. On any refusal `out` is left unchanged; for
// example "0" with low 1 gives "must be from 1 to 1000".
bool parseInt(const char* text, long low, long high, int& out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (errno || end == text || *end)
        return refuse("not a whole number (" + std::to_string(low) + " to " + std::to_string(high) +
                      ")");
    if (v < low || v > high)
        return refuse("must be from " + std::to_string(low) + " to " + std::to_string(high));
    out = int(v);
    return true;
}

// The value is stored even when empty, and only then refused.
bool nonEmpty(std::string& out, const char* v) {
    out = v;
    return *v != 0 || refuse("an empty name");
}

// "WxH": 4:3, even (the colour planes are halved), from 320x240 to 7680x5760.
bool parseVideoSize(const char* text, Options& o) {
    // Each failure below ends with this one message; refuse(shape) overwrites the narrower reason
    // parseInt has just stored.
    const char* shape = "must be WxH, 4:3 and even, from 320x240 to 7680x5760 (e.g. 1440x1080)";
    std::string s = text;
    size_t x = s.find('x');
    int w = 0, h = 0;
    // The width is the text before the first 'x' and the height the text after it; for example
    // "1440x1080" gives 1440 and 1080.
    if (x == std::string::npos || !parseInt(s.substr(0, x).c_str(), 320, 7680, w) ||
        !parseInt(s.substr(x + 1).c_str(), 240, 5760, h))
        return refuse(shape);
    // 1440x1080 passes because 1440*3 = 4320 = 1080*4, while 800x640 fails because 2400 differs
    // from 2560.
    if (w * 3 != h * 4) return refuse(std::string("not 4:3; ") + shape);
    // A 4:3 size always has a width divisible by 4, but its height can be odd, as in 324x243, and
    // that is refused here.
    if (w % 2 || h % 2) return refuse(std::string("not even; ") + shape);
    o.recordWidth = w;
    o.recordHeight = h;
    return true;
}

// A function-local static, built on the first call, so the parser and usageText always read the
// same entries in the same order.
const std::vector<OptionSpec>& table() {
    static const std::vector<OptionSpec> specs = {
        {"--headless", nullptr,
         "run without window or audio device, on virtual time (ends after the closing part)",
         [](Options& o, const char*) { return o.headless = true; }},
        {"--fps", "N", "headless presentations per second of virtual time (default 60)",
         [](Options& o, const char* v) { return parseInt(v, 1, 1000, o.fps); }},
        {"--resolution", "320|640", "answer the start-up question: 320x200 or 640x480",
         [](Options& o, const char* v) {
             // Read as 0 to 1000 first, so that any failure, whether non-numeric or out of range,
             // ends in the one message below.
             int r = 0;
             if (!parseInt(v, 0, 1000, r) || (r != 320 && r != 640))
                 return refuse("must be 320 or 640");
             o.resolution = r;
             return true;
         }},
        {"--window", nullptr, "show in a resizable window instead of fullscreen",
         [](Options& o, const char*) {
             // --window and --fullscreen each set both fields as a pair, so whichever comes last
             // on the command line wins.
             o.window = true;
             o.fullscreen = false;
             return true;
         }},
        {"--fullscreen", nullptr, "show fullscreen on the desktop (the default)",
         [](Options& o, const char*) {
             o.fullscreen = true;
             o.window = false;
             return true;
         }},
        {"--quit-after", "SECONDS",
         "quit as Escape would, this long after the scenes start (pauses included)",
         [](Options& o, const char* v) {
             // A value that overflows comes back as HUGE_VAL and fails isfinite; "2.5" gives 2500
             // ms.
             char* end = nullptr;
             double s = std::strtod(v, &end);
             if (end == v || *end || !std::isfinite(s) || s < 0 || s > 1e6)
                 return refuse("must be a number of seconds from 0 to 1000000");
             o.quitAfterMs = int64_t(std::llround(s * 1000.0));
             return true;
         }},
        {"--frames", "DIR", "write every presented frame as a numbered PNG file into DIR",
         [](Options& o, const char* v) { return nonEmpty(o.framesDir, v); }},
        {"--frame-step", "K", "with --frames, write only every K-th frame",
         [](Options& o, const char* v) { return parseInt(v, 1, 1000000, o.frameStep); }},
        {"--scene", "NAME|NUMBER|closing",
         "start at this scene (name in any case, or 0..11) or the closing part",
         [](Options& o, const char* v) { return (o.startPart = partByName(v)) >= 0; }},
        {"--list-scenes", nullptr, "print the running order with start times and lengths",
         [](Options& o, const char*) { return o.listScenes = true; }},
        {"--data", "DIR",
         "where velmora.dat, velmora.s3m and the timeline are (default: the current "
         "directory if they are there, else the installed data)",
         [](Options& o, const char* v) { return nonEmpty(o.dataDir, v); }},
        {"--dev", "DIR", "development mode: read assets from DIR, compute missing tables",
         [](Options& o, const char* v) { return nonEmpty(o.devDir, v); }},
        {"--precalc", "DIR",
         "compute the scenes' tables from the assets in DIR into DIR, then exit",
         [](Options& o, const char* v) { return nonEmpty(o.precalcDir, v); }},
        {"--wav", "FILE", "also write the soundtrack of this run to FILE (WAV)",
         [](Options& o, const char* v) { return nonEmpty(o.wavPath, v); }},
        {"--mute", nullptr, "play no sound (the music still drives the show)",
         [](Options& o, const char*) { return o.mute = true; }},
        {"--gentle", nullptr,
         "gentle mode: limit flashing to twice a second over any large part of the picture (G toggles)",
         [](Options& o, const char*) { return o.gentle = true; }},
        {"--timedemo", nullptr,
         "run headless and muted at full speed; print the times of each part",
         [](Options& o, const char*) { return o.timedemo = o.headless = o.mute = true; }},
        {"--record", "FILE",
         "record a video with the soundtrack (.mp4, .mkv, .webm); headless unless --window",
         [](Options& o, const char* v) { return nonEmpty(o.recordPath, v); }},
        {"--overwrite", nullptr, "with --record, replace a file that is already there",
         [](Options& o, const char*) { return o.overwrite = true; }},
        {"--record-size", "WxH", "the video's 4:3 size (default 960x720, or 640x480 at 640x480)",
         [](Options& o, const char* v) { return parseVideoSize(v, o); }},
        {"--audio-latency", "MS",
         "delay the music's cues this much more, for a slow sound output (default 0)",
         [](Options& o, const char* v) { return parseInt(v, 0, 1000, o.audioLatencyMs); }},
        {"--volume", "N", "the music's volume at start, 0 to 100 (default 100)",
         [](Options& o, const char* v) { return parseInt(v, 0, 100, o.volume); }},
        {"--keys", "SCRIPT|@FILE",
         "press keys at show times, e.g. \"3:Right 5.5:Left 6:Space 8:Space 9:Tab\" (seconds "
         "since the scenes start, pauses included; keys Space, Right, Left, Tab, F1, Up, Down, "
         "M, G, Escape)",
         [](Options& o, const char* v) { return parseKeys(v, o); }},
        {"--help", nullptr, "show this text", nullptr},
        {"--version", nullptr, "show the version", nullptr},
    };
    return specs;
}

} // namespace

// Each table row becomes one line; then come the viewer keys and the exit statuses.
std::string usageText() {
    std::string text = "Usage: velmora [OPTION]...\n"
                       "A real-time audiovisual show.\n\n";
    for (const OptionSpec& s : table()) {
        // -h is --help's short form, as in most programs.
        const std::string name = s.name == std::string("--help") ? "-h, --help" : s.name;
        // For example "  --fps N", followed by the option's help.
        std::string left = "  " + name + (s.value ? std::string(" ") + s.value : "");
        // The help starts at column 26, or two blanks after a longer name and value, so it never
        // touches them.
        left.resize(std::max<size_t>(left.size() + 2, 26), ' ');
        text += left + s.help + "\n";
    }
    text += "\nKeys while watching:\n";
    // ViewerKeyList is split at its newlines and each line is indented by two blanks; a last line
    // without a newline is still included.
    for (const char* k = ViewerKeyList; *k;) {
        const char* end = k;
        while (*end && *end != '\n')
            ++end;
        text += "  " + std::string(k, end) + "\n";
        // Steps past the newline, or stops on the terminating zero.
        k = *end ? end + 1 : end;
    }
    text += "\nExit status: 0 after the show, 1 on an error, 2 for a bad command line.\n";
    return text;
}

// argv[0] is skipped. The first problem ends the parse, and options applied before it stay set in
// `options`.
ParseResult parseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // "-h" is not in the table, so it is caught here, before the lookup would call it unknown.
        if (arg == "-h") return ParseResult::Help;
        std::string inlineValue;
        bool hasInline = false;
        // Only arguments that start with "--" are split, and only at their first '='; "--fps=30"
        // gives "--fps" and "30", and "--data=a=b" keeps "a=b" as the value.
        if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasInline = true;
        }
        const OptionSpec* option = nullptr;
        // Exact, case-sensitive match against the table's names; an abbreviation is unknown.
        for (const OptionSpec& s : table())
            if (arg == s.name) option = &s;
        if (!option) {
            error = "unknown option: " + arg;
            return ParseResult::Error;
        }
        // --help and --version end the parse wherever they appear, without looking at the
        // arguments that follow.
        if (arg == "--help") return ParseResult::Help;
        if (arg == "--version") return ParseResult::Version;
        const char* value = nullptr;
        if (option->value) {
            if (hasInline) {
                // inlineValue lives until the end of this iteration, so the pointer stays valid
                // through the apply call below.
                value = inlineValue.c_str();
            } else if (i + 1 < argc) {
                // The next argument is taken as the value whatever it is, so "--data --mute" sets
                // the data directory to "--mute".
                value = argv[++i];
            } else {
                error = arg + " needs a value (" + option->value + ")";
                return ParseResult::Error;
            }
        } else if (hasInline) {
            error = arg + " takes no value";
            return ParseResult::Error;
        }
        // Cleared here so that a reason left by an earlier option cannot appear in this option's
        // message.
        valueProblem.clear();
        const bool applied = option->apply(options, value);
        // A refused --scene is reported as its own result so the caller can list the parts, not as
        // a general error.
        if (!applied && arg == "--scene") {
            error = std::string("no scene called ") + value;
            return ParseResult::UnknownScene;
        }
        if (!applied) {
            // Preference order: the apply function's own reason, then "expected " and the value's
            // name, then a plain refusal.
            const std::string why = !valueProblem.empty() ? valueProblem
                                    : option->value       ? std::string("expected ") + option->value
                                                          : "not accepted";
            error = std::string("bad value for ") + arg + " '" + (value ? value : "") + "': " + why;
            return ParseResult::Error;
        }
    }
    return ParseResult::Run;
}
