/*
 * Turns one browser key press into a show action by a fixed order of tests, where the first match
 * wins: empty key, Escape, Alt+Enter, a lone modifier, the volume arrows, the viewer table, and
 * AnyKey for the rest. webKeyCountsAsAny then says whether that action also ends the closing part.
 */
#include "platform/web_keys.h"

#include <cstring>

namespace {
// Keys that type nothing in a terminal either.
constexpr const char* kModifiers[] = {"Shift",      "Control", "Alt",    "AltGraph",    "Meta",
                                      "OS",         "Super",   "Hyper",  "CapsLock",    "NumLock",
                                      "ScrollLock", "Fn",      "FnLock", "Unidentified"};

// Pairs a KeyboardEvent key value with its action; both letter cases are listed because the lookup
// compares exactly.
struct ViewerKey {
    const char* key;
    WebKeyAction action;
};
constexpr ViewerKey kViewerKeys[] = {{" ", WebKeyAction::Pause},
                                     {"ArrowRight", WebKeyAction::Next},
                                     {"ArrowLeft", WebKeyAction::Previous},
                                     {"Tab", WebKeyAction::Overlay},
                                     {"F1", WebKeyAction::Help},
                                     {"m", WebKeyAction::Mute},
                                     {"M", WebKeyAction::Mute},
                                     {"g", WebKeyAction::Gentle},
                                     {"G", WebKeyAction::Gentle}};
} // namespace

WebKeyAction webKeyAction(const WebKeyPress& press) {
    const char* key = press.key;
    // A null or empty key maps to Nothing before any strcmp could read through it.
    if (!key || !*key) return WebKeyAction::Nothing;
    if (std::strcmp(key, "Escape") == 0) return WebKeyAction::Quit;
    // Alt+Enter is tested before the modifier list and the no-modifier viewer keys; Enter without
    // Alt falls through to AnyKey.
    if (std::strcmp(key, "Enter") == 0 && press.alt)
        return press.repeat ? WebKeyAction::Nothing : WebKeyAction::ToggleFullscreen;
    for (const char* modifier : kModifiers)
        if (std::strcmp(key, modifier) == 0) return WebKeyAction::Nothing;
    if (!press.alt && !press.control && !press.meta) {
        if (std::strcmp(key, "ArrowUp") == 0) return WebKeyAction::VolumeUp;
        if (std::strcmp(key, "ArrowDown") == 0) return WebKeyAction::VolumeDown;
    }
    // A repeated viewer key, or one held with Alt, Control or Meta, ends as AnyKey rather than
    // Nothing, so it still counts for webKeyCountsAsAny.
    if (!press.repeat && !press.alt && !press.control && !press.meta)
        for (const ViewerKey& viewer : kViewerKeys)
            if (std::strcmp(key, viewer.key) == 0) return viewer.action;
    return WebKeyAction::AnyKey;
}

bool webKeyCountsAsAny(WebKeyAction action) {
    return action != WebKeyAction::Nothing && action != WebKeyAction::Quit &&
           action != WebKeyAction::ToggleFullscreen;
}
