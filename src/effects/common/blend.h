#pragma once
// The table blend of two palettised 8-bit images: every pixel of the destination becomes
// table[256 x source + destination]. The row is chosen by the source pixel, the column by the
// destination pixel; what the table means (overlay, mix, shade) is the caller's.
#include <cstdint>

// destination[k] := table[256 * source[k] + destination[k]] for k < count. The loop works on
// four pixels a time, so count is a multiple of 4 (every caller passes 64000); a remainder is
// still blended one pixel at a time. source and destination are the same array or do not
// overlap; with the same array each pixel becomes the table's diagonal entry.
void blendThroughTable(const uint8_t* source, uint8_t* destination, const uint8_t* table,
                       uint32_t count);
