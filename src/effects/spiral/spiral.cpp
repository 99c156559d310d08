#include "effects/spiral/spiral.h"

void Spiral::trigger(int32_t) {}
