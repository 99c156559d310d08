#pragma once
// Outputs never over inputs: the files a run writes (--wav, --record, the frames of --frames)
// may not be the files it reads (the archive, the module) nor lie inside the data or
// development directory, where any file may be one the show reads (or, in development mode,
// writes).
//
//   outputOverInput(options)   "" when the outputs are safe, else the reason to refuse the
//                              run (exit status 2), decided before anything is opened
//
// Paths are compared after resolving "..", symbolic links and the working directory, and an
// existing file also by identity (a hard link is the same file). Screenshots are not checked:
// they go to the working directory under a name no file has yet, so they never write over
// anything.
#include "show/options.h"

#include <string>

std::string outputOverInput(const Options& options);
