#pragma once
// The libraries under the platform layer keep their own messages off the terminal: the user
// reads only the show's one line for a failure ("no display could be opened", "no sound
// device").
//
//   QuietStandardError quiet;   while it lives, standard error goes to /dev/null (for the
//                               lines that libraries such as libwayland-client and ALSA print
//                               themselves while a display or device is looked for)
//   routeSdlMessages()          SDL's log goes through the show: dropped, unless the
//                               environment sets VELMORA_SDL_LOG=1, then each message is one
//                               "velmora: SDL: ..." line
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

class QuietStandardError {
  public:
    QuietStandardError() {
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        int null = ::open("/dev/null", O_WRONLY);
        if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStandardError() {
        std::fflush(stderr);
        if (saved < 0) return;
        dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved;
};

void routeSdlMessages();
