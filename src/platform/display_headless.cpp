#include "platform/display.h"
#include "platform/display_backend.h"
#include "platform/ticks.h"

namespace {

// No window: a presentation only moves virtual time on by one frame period. 1000/fps is rarely
// whole, so the remainder is carried: 60 presentations make exactly 1000 ms.
struct HeadlessBackend final : DisplayBackend {
    explicit HeadlessBackend(int framesPerSecond) : fps(uint32_t(framesPerSecond)) {}

    bool open(int, int, const char*) override {
        appActive = 1;
        return true;
    }
    void pumpEvents() override {}
    void show(const uint32_t*) override {}
    void afterPresent() override {
        carry += 1000;
        advanceVirtualTime(carry / fps);
        carry %= fps;
    }
    void close() override {}

    uint32_t fps;
    uint32_t carry = 0;
};

} // namespace

DisplayBackend* createHeadlessBackend(int fps) {
    return new HeadlessBackend(fps);
}
