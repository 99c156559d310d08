#pragma once
// Memory a scene's first frame would otherwise write for the first time. Every page written for
// the first time costs a kernel fault (some 15 µs each under a virtual machine): the 16 pages of
// a 320x200 frame that the scene's first step allocates, faulted in by its first frame, would
// take a good part of a frame's budget. The scene writes a frame of its own at load and puts it
// in place of the untouched one when it starts. What a frame holds before the first drawing
// does not show: the 3D scenes that do this draw every pixel they present.
//
//   warmBlock(bytes)                 allocBlock'ed memory with every byte written (zero)
//   takeWarmFrame(frame, warm)       frees frame and puts warm in its place; warm becomes null
#include <cstddef>
#include <cstdint>

uint8_t* warmBlock(size_t bytes);
void takeWarmFrame(uint8_t*& frame, uint8_t*& warm);
