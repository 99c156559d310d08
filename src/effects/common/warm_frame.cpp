/*
 * Writes a frame buffer at load by zeroing it, then swaps it in for the scene's untouched frame
 * once. A second take does nothing, since warm is null by then.
 */
#include "effects/common/warm_frame.h"

#include "assets/files.h"

#include <cstring>

uint8_t* warmBlock(size_t bytes) {
    auto* block = static_cast<uint8_t*>(allocBlock(1, bytes));
    std::memset(block, 0, bytes);
    return block;
}

void takeWarmFrame(uint8_t*& frame, uint8_t*& warm) {
    if (!warm) return; // already taken: keep the frame
    freeBlock(frame);
    frame = warm;
    warm = nullptr;
}
