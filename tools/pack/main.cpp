// velmora-pack: builds, lists, extracts and checks the show's packed archive.
//
// A command is one line of the table below: its name, its operands as shown in the usage,
// the least and most operands it takes, what it does, and the function that runs it
// (declared in pack/commands.h).
#include "pack/commands.h"
#include "pack/describe.h"
#include "pack/topng.h"

#include <cstdio>
#include <cstring>

using namespace packtool;

namespace {

struct Command {
    const char* name;
    const char* operands;
    size_t minOperands, maxOperands;
    const char* summary;
    int (*run)(const CommandArgs& args);
};

const Command Commands[] = {
    {"pack", "DIR ARCHIVE", 2, 2, "pack every regular file of DIR into ARCHIVE", runPack},
    {"list", "ARCHIVE", 1, 1, "print name, size and offset of every entry", runList},
    {"extract", "ARCHIVE DIR", 2, 2, "write every entry of ARCHIVE as a file of DIR", runExtract},
    {"verify", "ARCHIVE", 1, 1, "check entries, names and path files; exit 1 with the reason",
     runVerify},
    {"describe", "FILE | ARCHIVE NAME", 1, 2,
     "what the show reads from a 3DS model or path file (.a), loose or in an archive",
     runDescribe},
    {"topng", "PICTURE.gif OUT.png", 2, 2, "decode a picture as the show does and write it as PNG",
     runTopng},
};

void printUsage(FILE* out) {
    std::fprintf(out, "usage: velmora-pack COMMAND OPERANDS...\n\ncommands:\n");
    for (const Command& c : Commands) {
        char head[64];
        std::snprintf(head, sizeof head, "%s %s", c.name, c.operands);
        std::fprintf(out, "  %-30s %s\n", head, c.summary);
    }
    std::fprintf(out, "\nPath files (.a) hold 14-byte keys as files and 16-byte keys in the "
                      "archive;\npack widens them and extract narrows them back.\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printUsage(stdout);
        return 0;
    }
    if (argc >= 2) {
        for (const Command& c : Commands) {
            if (std::strcmp(argv[1], c.name) != 0) continue;
            const CommandArgs args(argv + 2, argv + argc);
            if (args.size() >= c.minOperands && args.size() <= c.maxOperands) return c.run(args);
            std::fprintf(stderr, "velmora-pack: %s takes %s\n\n", c.name, c.operands);
            printUsage(stderr);
            return 2;
        }
        std::fprintf(stderr, "velmora-pack: unknown command: %s\n\n", argv[1]);
    }
    printUsage(stderr);
    return 2;
}
