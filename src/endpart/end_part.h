#pragma once
// The closing part: runs after the twelve scenes at 640x480 until the user quits.
// Until its pictures and credits land it shows the (black) 640x480 screen.
#include <atomic>
#include <cstdint>

class EndPart {
  public:
    void load();
    void prepare();
    void start();
    void runEffects();
    void release();

    std::atomic<int32_t> finished{0};
};
