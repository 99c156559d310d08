#pragma once
// Builders of 256 x 256 lookup tables (entry (i, j) at i x 256 + j, i the row colour) and the
// reduction of many texture colours to one palette.
//
//   buildMixTable(weight, palette, table)       nearest of weight x C_i + (1 - weight) x C_j
//   buildOverlayTable(palette, table, mode)     row colours cover (mode 0) or darken (mode 1)
//   collectColours(...), reducePalette(...)     gather an image's colours, merge to 256
//
// The builders use NearestSearch and give exactly the index the plain loop over nearestColour
// gives (the *Plain builders, kept as the reference), ties included.
#include "assets/palette.h"

#include <cstdint>

void buildMixTable(float weight, const uint8_t* palette, uint8_t* table);
void buildOverlayTable(const uint8_t* palette, uint8_t* table, int mode);
void buildMixTablePlain(float weight, const uint8_t* palette, uint8_t* table);
void buildOverlayTablePlain(const uint8_t* palette, uint8_t* table, int mode);

// Adds the colours an image uses to a list (RGB triples, 0..63) with their pixel counts as
// weights; a colour already in the list only adds to its weight. The list holds at most
// `room` colours: a new colour that finds it full adds its weight to the list's nearestColour
// instead of being written past its end.
void collectColours(const uint8_t* palette, const uint8_t* pixels, uint32_t pixelCount,
                    uint8_t* colours, int32_t* weights, int32_t& colourCount, int32_t room);

// Merges the list into one palette. Below 256 colours the list is copied; from 256 on the
// lightest colour is moved halfway to its nearest neighbour and takes its weight, until 255
// remain. Entries with no colour (from colourCount on, and entry 255 after a merge) are black.
// The caller's list is not changed.
void reducePalette(const uint8_t* colours, const int32_t* weights, uint8_t* outPalette,
                   int32_t colourCount);
