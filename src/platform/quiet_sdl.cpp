/*
 * Sends SDL's log either nowhere or to standard error, one prefixed line per message.
 */
#include "platform/quiet_sdl.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace {

void sdlMessage(void*, int, SDL_LogPriority, const char* message) {
    std::fprintf(stderr, "velmora: SDL: %s\n", message);
}

void dropSdlMessage(void*, int, SDL_LogPriority, const char*) {}

} // namespace

void routeSdlMessages() {
    const char* wanted = std::getenv("VELMORA_SDL_LOG");
    // Only the exact value 1 shows messages; unset or any other value drops them.
    const bool show = wanted && std::strcmp(wanted, "1") == 0;
    SDL_LogSetOutputFunction(show ? sdlMessage : dropSdlMessage, nullptr);
}
