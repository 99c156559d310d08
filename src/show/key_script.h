#pragma once
// Scripted keys (--keys): "3.0:Right 5.5:Left 6:Space 8:Space 9:Tab", each entry a time in
// seconds since the scenes started (pauses included) and a key name, in time order, separated
// by blanks or line breaks; in a file (--keys @FILE) a '#' starts a comment to the end of its
// line. The keys are played through the window's own key handling, so a headless run on
// virtual time jumps, pauses and quits exactly as the script says.
//
//   parseKeyScript(text, keys, error)   false with `error` naming the bad entry
//   readKeyScript(path, text, error)    a script file's contents; false with `error` when it
//                                       cannot be read
//   KeyScriptNames                      the key names a script takes, for --help
#include "platform/display.h"

#include <string>
#include <vector>

bool parseKeyScript(const std::string& text, std::vector<ScriptedKey>& keys, std::string& error);
bool readKeyScript(const std::string& path, std::string& text, std::string& error);

extern const char* const KeyScriptNames;
