#pragma once
// What a key pressed on the show's page does, from the browser's KeyboardEvent: its `key`
// value, whether Alt, Control or Meta was held and whether it is the key's automatic repeat.
// Plain code (no browser API) so that the native tests check it too. As in the window:
//
//   Escape              Quit: the show ends with its fade
//   Alt+Enter           ToggleFullscreen (once per press: repeats do nothing)
//   Space, Right, Left, Tab, F1, M (or m), G (or g)
//                       the viewer's Pause, Next, Previous, Overlay, Help, Mute, Gentle (a
//                       first press with no Alt, Control or Meta held; otherwise AnyKey)
//   Up, Down            VolumeUp, VolumeDown, repeats included (with no Alt, Control or Meta
//                       held; otherwise AnyKey)
//   a modifier alone    Nothing (Shift, Control, Alt, Meta, AltGraph, CapsLock...)
//   anything else       AnyKey
// Every action but Nothing, Quit and ToggleFullscreen also counts as the key that ends the
// closing part (the terminal's key press of the native show): webKeyCountsAsAny.
enum class WebKeyAction {
    Nothing,
    Quit,
    ToggleFullscreen,
    Pause,
    Next,
    Previous,
    Overlay,
    Help,
    VolumeUp,
    VolumeDown,
    Mute,
    Gentle,
    AnyKey
};

struct WebKeyPress {
    const char* key; // KeyboardEvent.key
    bool alt = false, control = false, meta = false, repeat = false;
};

WebKeyAction webKeyAction(const WebKeyPress& press);
bool webKeyCountsAsAny(WebKeyAction action);
