#pragma once
// Row converters: one row of 0x00RRGGBB pixels into one row of a display pixel format.
// `selectConverter` picks the converter for a format by bit count and RGB masks; formats without
// one (also 16-bit 5:5:5) give nullptr. A converter writes exactly `count` destination pixels.
// Components are truncated, not rounded. The fast converters are bit-identical to the
// per-pixel rules, which are kept as reference functions for tests.
#include <cstdint>

using RowConverter = void (*)(const uint32_t* source, uint8_t* destination, int count);

RowConverter selectConverter(int bitCount, uint32_t redMask, uint32_t greenMask, uint32_t blueMask);

void convertCopy32(const uint32_t* source, uint8_t* destination, int count);
void convertSwap32(const uint32_t* source, uint8_t* destination, int count);
void convertPack24(const uint32_t* source, uint8_t* destination, int count);
void convertPack24Swapped(const uint32_t* source, uint8_t* destination, int count);
void convert565(const uint32_t* source, uint8_t* destination, int count);
void convert565Swapped(const uint32_t* source, uint8_t* destination, int count);

// The per-pixel rules, one pixel at a time: the reference the fast converters are held to.
void convertCopy32Reference(const uint32_t* source, uint8_t* destination, int count);
void convertPack24Reference(const uint32_t* source, uint8_t* destination, int count);
void convert565Reference(const uint32_t* source, uint8_t* destination, int count);
void convert565SwappedReference(const uint32_t* source, uint8_t* destination, int count);
