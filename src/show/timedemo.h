#pragma once
// --timedemo: every step of the run timed by part (the twelve scenes and the closing part), and
// the report printed at the end.
//
//   startTimedemo(closingPartMs)  watch the steps from now on (the scenes start); with
//                                 closingPartMs > 0 the run ends as Escape would once the
//                                 closing part has run that long (it has no end of its own)
//   printTimedemo()               per part: frames, mean, 99th percentile and worst ms of
//                                 drawing plus presentation, and the show time of the worst
//                                 step; the viewer's jumps (--keys) by target, from the key
//                                 to the target's first drawn frame; then the run's show time
//                                 against real time
//   noteJump(target)              a jump to part `target` begins now (before its rehearsal)
#include <cstdint>

void startTimedemo(uint32_t closingPartMs);
void noteJump(int target);
void printTimedemo();
