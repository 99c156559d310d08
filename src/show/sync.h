#pragma once
// The sync dispatch table: onSync turns a sync event of the music into a flag or value of the
// running scene. It runs on the audio thread and only stores whole relaxed-atomic fields.
#include <cstdint>

void onSync(uint32_t event);
// The number of the last event the music sent (whichever scene it reached); -1 before any.
int lastSyncEvent();
