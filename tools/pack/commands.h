#pragma once
// The commands of velmora-pack. Each receives its operands (the words after the command name,
// already counted against the command table) and returns the exit status: 0 done, 1 failed
// (the reason printed on standard error).
#include <string>
#include <vector>

namespace packtool {

using CommandArgs = std::vector<std::string>;

int runPack(const CommandArgs& args);    // DIR ARCHIVE
int runList(const CommandArgs& args);    // ARCHIVE
int runExtract(const CommandArgs& args); // ARCHIVE DIR
int runVerify(const CommandArgs& args);  // ARCHIVE

// Prints "velmora-pack: <reason>" on standard error and gives exit status 1.
int commandFailed(const std::string& reason);

} // namespace packtool
