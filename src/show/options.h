#pragma once
// The command line. One table of options gives both the parser and the --help text.
// With no options the show asks its start-up question and runs as it always did.
#include <cstdint>
#include <string>

struct Options {
    bool headless = false;
    int fps = 60;
    int resolution = 0; // 0: ask; 320 or 640: the answer given in advance
    bool window = false;
    bool fullscreen = false;
    int64_t quitAfterMs = -1; // -1: never
    std::string framesDir;
    int frameStep = 1;
    std::string dataDir;    // empty: the current directory, else the installed data directory
    std::string devDir;     // non-empty: directory mode on this directory
    std::string precalcDir; // non-empty: only compute the scenes' tables into it, then exit
    std::string wavPath;
    bool mute = false;
    int audioLatencyMs = 0;  // how much later than usual the sound reaches the ear
    int volume = 100;        // the music's level at start, 0..100 %
    bool timedemo = false;   // headless and muted; the timings are printed at the end
    int startPart = 0;       // 0..11 a scene, 12 the closing part
    bool listScenes = false; // print the running order and exit
    bool gentle = false;     // limit flashing in what is presented (G toggles it)
    std::string recordPath;  // non-empty: record a video; headless unless --window/--fullscreen
    int recordWidth = 0, recordHeight = 0; // 0: three times 320x200 at 4:3, or 640x480
    std::string keyScript; // --keys: the script (a file's contents for @FILE), checked when read
    bool overwrite = false; // --record may replace a file that is already there
    // Not on the command line: the page sets it (its code is compiled as it first runs).
    bool warmUp = false; // run each scene unseen for a moment before the show
};

// UnknownScene: --scene named no part; the show prints the parts and exits with status 2.
enum class ParseResult { Run, Help, Version, Error, UnknownScene };

// On Error, `error` says in one line what was wrong and why ("bad value for --fps '0': must
// be from 1 to 1000"); the caller points to --help rather than printing it.
ParseResult parseOptions(int argc, const char* const* argv, Options& options, std::string& error);
std::string usageText();
