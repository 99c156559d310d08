#pragma once
// The sync dispatch table: onSync turns a sync event of the music into a flag or value of the
// running scene. It runs on the audio thread and only stores whole relaxed-atomic fields.
#include <cstdint>
#include <string>
#include <vector>

void onSync(uint32_t event);

// The end events of the scenes that end only on the music's event, that a module carrying the
// sync numbers `heard` lacks, each with the scenes it ends: "152 (Anim1), 153 (Foc, Group,
// Anim2)"; empty when none is missing. Without them such a scene would wait for ever.
std::string missingEndEvents(const std::vector<uint8_t>& heard);

// The number of the last event the music sent (whichever scene it reached); -1 before any.
int lastSyncEvent();
