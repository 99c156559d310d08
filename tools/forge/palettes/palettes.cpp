/*
 * Checks a palette or lookup table against its file's fixed shape before passing the bytes to
 * writeBytes; a failed check writes nothing and leaves a message that starts with the name in
 * error.
 */
#include "forge/palettes/palettes.h"

#include "forge/common/output.h"

namespace forge {

bool savePalette(const std::string& dir, const std::string& name, const Palette768& palette,
                 std::string& error) {
    // Every component must fit in six bits, and the first one above 63 stops the save.
    for (uint8_t c : palette)
        if (c > 63) {
            error = name + ": palette component above 63";
            return false;
        }
    return writeBytes(dir, name, palette.data(), palette.size(), error);
}

bool saveTable(const std::string& dir, const std::string& name, const std::vector<uint8_t>& table,
               std::string& error) {
    if (table.size() != kTableFileBytes) {
        error = name + ": a table holds 65536 bytes";
        return false;
    }
    return writeBytes(dir, name, table.data(), table.size(), error);
}

} // namespace forge
