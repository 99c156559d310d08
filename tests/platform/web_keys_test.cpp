// The page's keys: what each does, and which count as the closing part's "any key".
#include "platform/web_keys.h"

#include <gtest/gtest.h>

TEST(WebKeys, EachKeyDoesWhatTheWindowsKeyDoes) {
    using A = WebKeyAction;
    const struct {
        WebKeyPress press;
        A action;
        bool any;
    } cases[] = {
        {{"Escape"}, A::Quit, false},
        {{"Escape", true, true, true, true}, A::Quit, false},
        {{"Enter", true}, A::ToggleFullscreen, false},
        {{"Enter", true, false, false, true}, A::Nothing, false}, // a held Alt+Enter toggles once
        {{"Enter"}, A::AnyKey, true},
        {{" "}, A::Pause, true},
        {{"ArrowRight"}, A::Next, true},
        {{"ArrowLeft"}, A::Previous, true},
        {{"Tab"}, A::Overlay, true},
        {{"F1"}, A::Help, true},
        {{"g"}, A::Gentle, true},
        {{"G"}, A::Gentle, true}, // with Shift or Caps Lock
        {{"g", false, true}, A::AnyKey, true},
        // The viewer's keys act on a first press without Alt, Control or Meta, as in the window.
        {{" ", false, false, false, true}, A::AnyKey, true},
        {{"ArrowRight", false, true}, A::AnyKey, true},
        {{"Tab", true}, A::AnyKey, true},
        {{"F1", false, false, true}, A::AnyKey, true},
        {{"ArrowRight", false, false, false, false}, A::Next, true},
        // The volume: Up and Down step on while held; M (either case) acts once per press.
        {{"ArrowUp"}, A::VolumeUp, true},
        {{"ArrowDown"}, A::VolumeDown, true},
        {{"ArrowUp", false, false, false, true}, A::VolumeUp, true},
        {{"ArrowDown", false, true}, A::AnyKey, true},
        {{"m"}, A::Mute, true},
        {{"M"}, A::Mute, true},
        {{"m", false, false, false, true}, A::AnyKey, true},
        {{"m", false, true}, A::AnyKey, true},
        // Keys that type nothing in a terminal end nothing either.
        {{"Shift"}, A::Nothing, false},
        {{"Control", false, true}, A::Nothing, false},
        {{"Alt", true}, A::Nothing, false},
        {{"Meta", false, false, true}, A::Nothing, false},
        {{"CapsLock"}, A::Nothing, false},
        {{""}, A::Nothing, false},
        {{nullptr}, A::Nothing, false},
        {{"q"}, A::AnyKey, true},
        {{"F12"}, A::AnyKey, true},
        {{"Escapes"}, A::AnyKey, true},
    };
    for (const auto& c : cases) {
        const char* key = c.press.key ? c.press.key : "(null)";
        const WebKeyAction action = webKeyAction(c.press);
        EXPECT_EQ(action, c.action) << key << " alt " << c.press.alt << " repeat " << c.press.repeat;
        EXPECT_EQ(webKeyCountsAsAny(action), c.any) << key;
    }
}
