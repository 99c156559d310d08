#pragma once
// Death tests of the numbered fatal errors. fatalError prints on standard output; the child
// points standard output at standard error, where the death test reads, so the whole
// printed text can be compared byte for byte. The child first notes that no console line is
// open (an earlier test in the same process may have left one open), so the error starts the
// output.
#include "assets/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

// " ■ ERROR %3d: text detail\n", the block as UTF-8.
inline std::string errorLine(const char* numberedText, const std::string& detail) {
    return std::string(" \xE2\x96\xA0 ERROR ") + numberedText + " " + detail + "\n";
}

#define EXPECT_FATAL_OUTPUT(statement, output)                                                     \
    do {                                                                                           \
        std::fflush(stdout);                                                                       \
        EXPECT_EXIT(                                                                               \
            {                                                                                      \
                dup2(STDERR_FILENO, STDOUT_FILENO);                                                \
                noteOpenConsoleLine(false);                                                        \
                statement;                                                                         \
            },                                                                                     \
            ::testing::ExitedWithCode(1), ::testing::Eq(std::string(output)));                     \
    } while (0)
