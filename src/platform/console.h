#pragma once
// Key presses on the terminal the show was started from (not the show's window).
//
//   consoleInputBegin()   when standard input is a terminal: keys arrive one by one, unechoed
//                         (the terminal's settings are kept and restored by consoleInputEnd, and
//                         on Ctrl+C before the process ends)
//   consoleKeyPressed()   whether a key press is waiting; it is left waiting. Always false
//                         when standard input is not a terminal (a pipe, a file, a test run)
//   consoleInputEnd()     drops waiting keys and restores the terminal's settings
bool consoleKeyPressed();
void consoleInputBegin();
void consoleInputEnd();
