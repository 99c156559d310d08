#pragma once
// Every unit the forge runs, in one list. A unit writes its files into a directory and says
// what went wrong; units share nothing, so they run side by side on two threads.
//
//   forgeUnits()                   the list: fonts, the scenes' content, the music
//   runUnits(assetDir, musicDir, threads, errors)
//                                  creates both directories, runs every unit; the music goes into
//                                  musicDir (it is not packed into the archive), everything else
//                                  into assetDir. Errors come back in the list's order, whatever
//                                  the timing.
#include <string>
#include <vector>

namespace forge {

using ForgeFunction = bool (*)(const std::string& dir, std::string& error);

struct ForgeUnit {
    const char* name;
    ForgeFunction run;
    bool music; // writes into the music directory
};

const std::vector<ForgeUnit>& forgeUnits();
bool runUnits(const std::string& assetDir, const std::string& musicDir, int threads,
              std::vector<std::string>& errors);

} // namespace forge
