#pragma once
// A log of when the music's events were released and when frames were shown, on the steady
// clock, for measuring picture against sound (tests/platform/sound_check.cpp reads it). Off
// unless the environment names a file in VELMORA_TIMING_LOG; the show's output is the same
// either way. Lines, each with the steady clock in nanoseconds last:
//
//   start FRAME T           the music starts (or moves) at sample frame FRAME of a run from
//                           the song's start
//   sync N FRAME T          the event N of the row at sample frame FRAME is released: its row
//                           is being heard, by the player's reckoning
//   present SYNCS T         a frame was shown; SYNCS events had been released before its
//                           drawing began, so it is the first to show any of those
//   underrun T              the output had nothing left to play
//   lost T                  the output went away
//
// The calls may come from the player's thread and the main thread alike.
#include <cstdint>

void openTimingLog();
void closeTimingLog();
bool timingLogOn();
void logMusicStart(uint64_t frame);
void logSyncReleased(uint32_t number, uint64_t frame);
void logUnderrun();
void logOutputLost();
// After a frame is shown; the drawing of the next begins.
void logPresented();
