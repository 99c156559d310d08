#include "platform/console.h"

#include <csignal>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool changed = false;
struct termios saved;
void (*previousInterrupt)(int) = SIG_DFL;

// Ctrl+C does what it did before the terminal was changed: the handler that was there (a
// recording completes its file first) or the end of the process.
void restoreAndInterrupt(int signal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved); // async-signal-safe
    if (previousInterrupt != SIG_DFL && previousInterrupt != SIG_IGN &&
        previousInterrupt != SIG_ERR) {
        previousInterrupt(signal);
        return;
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void consoleInputBegin() {
    if (changed || !isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return;
    struct termios keys = saved;
    keys.c_lflag &= tcflag_t(~(ICANON | ECHO)); // Ctrl+C still interrupts
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    // TCSAFLUSH: keys typed before (during the scenes, still waiting for a line's end) do not
    // count as a key pressed in the closing part
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &keys) != 0) return;
    changed = true;
    previousInterrupt = std::signal(SIGINT, restoreAndInterrupt);
}

bool consoleKeyPressed() {
    if (!isatty(STDIN_FILENO)) return false;
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0;
}

void consoleInputEnd() {
    if (!changed) return;
    tcflush(STDIN_FILENO, TCIFLUSH); // the key that ended the show is not left for the shell
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::signal(SIGINT, previousInterrupt);
    changed = false;
}
