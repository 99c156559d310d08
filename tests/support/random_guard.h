#pragma once
// Puts the show's random generator back as it was when the holder ends, also after a failed
// assertion: a later test, or a show run in the same process, sees the sequence it expects.
#include "core/random.h"

struct RandomStateGuard {
    uint32_t saved = RandomState;
    ~RandomStateGuard() { RandomState = saved; }
};
