#include "platform/console.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The child's standard input is the slave side of a pseudo-terminal; the test types on the
// master side. Exit codes tell which step failed.
[[noreturn]] void childAtTheTerminal() {
    consoleInputBegin();
    if (consoleKeyPressed()) _exit(2); // the line typed before the start does not count
    if (write(STDOUT_FILENO, "R", 1) != 1) _exit(9);
    for (int i = 0; i < 500 && !consoleKeyPressed(); ++i)
        usleep(10000);
    if (!consoleKeyPressed()) _exit(3); // one key, no line end
    if (!consoleKeyPressed()) _exit(4); // still waiting: checking does not take it
    consoleInputEnd();
    struct termios t;
    if (tcgetattr(STDIN_FILENO, &t) != 0 || !(t.c_lflag & ICANON) || !(t.c_lflag & ECHO)) _exit(5);
    if (consoleKeyPressed()) _exit(6); // dropped, not left for the shell
    _exit(0);
}

TEST(Console, AKeyOnTheTerminalIsSeenAndTheTerminalComesBack) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(write(master, "early", 5), 5); // typed during the scenes, no line end yet
    // The terminal takes typed bytes in later, on a kernel worker; its echo shows they are in
    // the line. Without this wait, a busy machine could hand them over after the child's flush.
    std::string echoed;
    char e = 0;
    while (echoed.size() < 5 && read(master, &e, 1) == 1)
        echoed += e;
    ASSERT_EQ(echoed, "early");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(master);
        if (dup2(slave, STDIN_FILENO) < 0 || dup2(slave, STDOUT_FILENO) < 0) _exit(8);
        childAtTheTerminal();
    }
    close(slave);
    char c = 0;
    while (read(master, &c, 1) == 1 && c != 'R') {
    }
    if (c == 'R') {
        EXPECT_EQ(write(master, "x", 1), 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
