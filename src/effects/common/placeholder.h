#pragma once
// A scene whose effect has not landed yet draws nothing but still ends where its effect ends:
// when its clock reaches the scene's end value. The show's order and its timing against the
// music then hold while the effects are built one by one.
#include "core/scene.h"

class PlaceholderScene : public Scene {
  public:
    explicit PlaceholderScene(float endClock) : endClock_(endClock) {}
    void drawFrame() override {
        if (ShowClock >= endClock_) finished = 1;
    }

  private:
    float endClock_;
};
