#pragma once
// The manifest: every asset the show reads, with its kind, its size and which scenes read it.
// The data build checks the archive against it, so a missing or malformed asset stops the
// build instead of the show (where it would be error 40 in the middle of a scene).
//
// An entry is `ready` once something makes it: a forge unit (origin Forge) or a scene's
// precalc run by `velmora --precalc` (origin Precalc). Entries not yet ready are still to come:
// the check lists them on one line and does not fail for them (a present one is checked all
// the same). A scene's content flips its entries to ready beside its code.
//
//   manifest()        the entries, scene by scene in show order, then the closing part
//   kindName(kind)
#include <cstdint>
#include <vector>

namespace forge {

enum class AssetKind { Picture, Font, Palette, Table, Model, Path, Text };
enum class Origin { Forge, Precalc };

struct ManifestEntry {
    const char* name;
    AssetKind kind;
    int width;  // Picture: exact width; Font: smallest glyph width; else 0
    int height; // Picture: exact height; Font: smallest glyph height; else 0
    const char* readers;
    Origin origin;
    bool ready;
};

const std::vector<ManifestEntry>& manifest();
const char* kindName(AssetKind kind);

} // namespace forge
