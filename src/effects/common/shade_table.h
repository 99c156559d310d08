#pragma once
// The darkening table of the tunnel scenes: row b holds every colour j of the palette dimmed by
// x = 1 - b x 0.003921569 (single precision), each component x times its value truncated
// towards zero, then the nearest colour of the 256 entries. Row 0 is (nearly) the identity, row
// 255 black in every column.
//
//   buildShadeTable(palette, table)   fills the 65536 bytes of table
#include <cstdint>

void buildShadeTable(const uint8_t* palette, uint8_t* table);
