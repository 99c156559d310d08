#pragma once
// The progress of a --record run: one line on the terminal, rewritten in place at most four
// times a second (the part, the show time recorded of the whole, frames recorded per second,
// the time left), then one summary line. When standard output is no terminal, only the
// summary.
//
//   startRecordProgress(totalSeconds)   the show's expected length, for the share done
//   noteRecordStep(part, ms)            a StepWatcher (show.h): the part now recorded
//   endRecordProgress(what, recorded)   the summary, naming `what` was recorded ("show.mp4
//                                       (960x720, 60 fps)"); with `recorded` false the line
//                                       is only cleared
#include <string>

void startRecordProgress(double totalSeconds);
void noteRecordStep(int part, double ms);
void endRecordProgress(const std::string& what, bool recorded);
