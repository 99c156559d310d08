#include "endpart/end_part.h"

#include "assets/palette.h"
#include "core/present.h"
#include "core/scene.h"

void EndPart::load() {}

void EndPart::prepare() {
    buildRowOffsets(640, 480);
}

void EndPart::start() {
    finished.store(0, std::memory_order_relaxed);
}

void EndPart::runEffects() {
    presentScreenLarge(ScreenBuffer8);
}

void EndPart::release() {}
