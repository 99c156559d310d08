#include "platform/music.h"

// Placeholder until the module player lands: nothing plays and no event comes.
namespace {
MusicConfig config;
}

void configureMusic(const MusicConfig& c) { config = c; }
void musicStartup() {}
void musicLoad(const std::string&, const char*) {}
void musicPlay(void (*)(uint32_t)) {}
void musicStop() {}
