#pragma once
// The show's assets that have one size: palettes of 768 bytes and lookup tables of 65536 bytes,
// read by name. An archive entry (or, in directory mode, a file) of any other size would give
// the wrong bytes (a short entry reads on into the next one), so it is a numbered error.
//
//   readPaletteAsset(name), readTableAsset(name)
//       the asset through the data source, after checking its size: error 17 ("Couldn't read
//       file.") with "FileName: NAME. Size: N, not 768." when it differs
//   fixedAssetSize(name)
//       768 or 65536 for the names the show reads as palettes or tables (case ignored), 0 for
//       any other name: what `velmora-pack verify` checks archive entries against
#include <cstdint>
#include <string_view>

uint8_t* readPaletteAsset(const char* name);
uint8_t* readTableAsset(const char* name);
uint32_t fixedAssetSize(std::string_view name);
