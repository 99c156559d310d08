#pragma once
// Palette and lookup-table files: exactly 768 bytes (256 RGB triples, 0..63) and exactly
// 65536 bytes (entry [row][column] at row x 256 + column), nothing else.
//
//   savePalette(dir, name, palette, error)
//   saveTable(dir, name, table, error)     the table must hold 65536 bytes
#include "forge/common/palette_build.h"

#include <string>
#include <vector>

namespace forge {

constexpr size_t kPaletteFileBytes = 768;
constexpr size_t kTableFileBytes = 65536;

bool savePalette(const std::string& dir, const std::string& name, const Palette768& palette,
                 std::string& error);
bool saveTable(const std::string& dir, const std::string& name, const std::vector<uint8_t>& table,
               std::string& error);

} // namespace forge
