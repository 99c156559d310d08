/*
 * Turns a key script into timed viewer keys, and reads a script file into memory. readKeyScript
 * loads a file in chunks up to a size cap. parseKeyScript cuts each line at '#', splits the rest
 * on blanks and passes each entry to parseEntry, which splits it at its first colon, checks the
 * time and looks the name up in a case-insensitive table. The first bad or out-of-order entry
 * stops the parse with `error` set, and `keys` then holds only the entries accepted before it.
 */
#include "show/key_script.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <strings.h>

const char* const KeyScriptNames = "Space, Right, Left, Tab, F1, Up, Down, M, G, Escape";

namespace {

// A script longer than this is not a viewer's: it is refused rather than read on and on.
constexpr size_t kMaxScriptBytes = 1 << 20;
// Caps a time at a million seconds, so the millisecond count, at most 1e9, fits the result of
// llround with room to spare.
constexpr double kMaxSeconds = 1e6;

struct KeyName {
    const char* name;
    ViewerKeys keys;
    // True for Escape and Esc: the entry asks to quit, and its `keys` stay all zero.
    bool escape = false;
};

// The names a script takes, as the window's handler maps its keys.
const KeyName kKeyNames[] = {
    {"Space", {.pause = 1}},  {"Right", {.jump = 1}}, {"Left", {.jump = -1}},
    {"Tab", {.overlay = 1}},  {"F1", {.help = 1}},    {"Up", {.volume = 1}},
    {"Down", {.volume = -1}}, {"M", {.mute = 1}},     {"G", {.gentle = 1}},
    {"Escape", {}, true},     {"Esc", {}, true},
};

// Compared without regard to case, so "space" and "ESC" both match; on no match `key` is left as
// it was.
bool keyByName(const std::string& name, ScriptedKey& key) {
    for (const KeyName& k : kKeyNames)
        if (strcasecmp(name.c_str(), k.name) == 0) {
            key.keys = k.keys;
            key.escape = k.escape;
            return true;
        }
    return false;
}

// "T:NAME" with T a number of seconds from 0 up.
bool parseEntry(const std::string& entry, ScriptedKey& key, std::string& error) {
    const size_t colon = entry.find(':');
    if (colon == std::string::npos) {
        error = "\"" + entry + "\" is not TIME:KEY";
        return false;
    }
    // Split at the first colon, so "3:Right:x" gives the name "Right:x", which no key has.
    const std::string time = entry.substr(0, colon), name = entry.substr(colon + 1);
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(time.c_str(), &end);
    // strtod alone would take leading blanks and signs; requiring a digit or '.' first refuses "
    // 3", "-1" and "+2".
    const bool number = !time.empty() && (std::isdigit(uint8_t(time[0])) || time[0] == '.');
    // `*end` refuses trailing text such as "3s", errno catches a value out of range, and isfinite
    // refuses "nan" and "inf" spellings that slip past the first check.
    if (!number || errno || *end || !std::isfinite(seconds) || seconds > kMaxSeconds) {
        error = "\"" + entry + "\": the time is not a number of seconds";
        return false;
    }
    if (!keyByName(name, key)) {
        error =
            "\"" + entry + "\": unknown key \"" + name + "\" (the keys are " + KeyScriptNames + ")";
        return false;
    }
    // Rounded to whole milliseconds: "5.5" gives 5500, and "0.0004" gives 0.
    key.atMs = std::llround(seconds * 1000.0);
    return true;
}

} // namespace

bool parseKeyScript(const std::string& text, std::vector<ScriptedKey>& keys, std::string& error) {
    keys.clear();
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string entry;
        while (words >> entry) {
            ScriptedKey key;
            if (!parseEntry(entry, key, error)) return false;
            // Equal times pass, so several keys may share a moment, each kept in script order.
            if (!keys.empty() && key.atMs < keys.back().atMs) {
                error = "\"" + entry + "\" comes before the entry ahead of it: times go in order";
                return false;
            }
            keys.push_back(key);
        }
    }
    return true;
}

bool readKeyScript(const std::string& path, std::string& text, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    text.clear();
    char chunk[4096];
    // The second test keeps the last, partial chunk: that read sets failbit but gcount still holds
    // its bytes.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, size_t(in.gcount()));
        // Checked after each append, so a file is refused as soon as it grows past 1 MiB, without
        // reading the rest.
        if (text.size() > kMaxScriptBytes) {
            error = path + " is longer than a key script can be (1 MiB)";
            return false;
        }
    }
    // Only bad() counts as failure here: reaching the end of the file leaves eof and fail set, and
    // that is normal.
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}
