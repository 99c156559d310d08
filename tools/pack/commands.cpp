/*
 * Each command wraps one archive call. A false return hands its reason to commandFailed, which
 * prints it and yields exit status 1. List and verify also print what the index holds, passing
 * names read from the archive through printable first.
 */
#include "pack/commands.h"

#include "pack/archive.h"

#include <cstdio>

namespace packtool {

namespace {
// Names come from a file: bytes a terminal would act on are shown as \xNN.
std::string printable(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        // Backslash is escaped too, so a literal backslash sequence in a name cannot be mistaken
        // for an escaped byte; bytes 0x80 and above pass through unchanged.
        if (c >= 0x20 && c != 0x7f && c != '\\') {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}
} // namespace

int commandFailed(const std::string& reason) {
    std::fprintf(stderr, "velmora-pack: %s\n", reason.c_str());
    return 1;
}

int runPack(const CommandArgs& args) {
    std::string error;
    if (!packDirectory(args[0], args[1], error)) return commandFailed(error);
    return 0;
}

int runList(const CommandArgs& args) {
    ArchiveIndex index;
    std::string error;
    if (!readArchiveIndex(args[0], index, error)) return commandFailed(error);
    for (const ArchiveEntry& e : index.entries)
        std::printf("%-13s %10u %10u\n", printable(e.name).c_str(), e.size, e.offset);
    return 0;
}

int runExtract(const CommandArgs& args) {
    std::string error;
    if (!extractArchive(args[0], args[1], error)) return commandFailed(error);
    return 0;
}

int runVerify(const CommandArgs& args) {
    ArchiveIndex index;
    std::string error;
    if (!verifyArchive(args[0], index, error)) return commandFailed(printable(error));
    std::printf("%s: %zu entries, ok\n", args[0].c_str(), index.entries.size());
    return 0;
}

} // namespace packtool
