#pragma once
// Presentation of the 8-bit work screen: each byte becomes its DisplayPalette colour in
// FrameBuffer32, which the display then shows.
//
//   presentScreen(screen)      320x200 screen (doubled into rows 40..439 of a 640x480 display)
//   presentScreenLarge(screen) 640x480 screen (averaged down 2x2 on a 320x200 display)
#include <cstdint>

void presentScreen(const uint8_t* screen);
void presentScreenLarge(const uint8_t* screen);
