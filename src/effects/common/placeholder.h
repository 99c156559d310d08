#pragma once
// A scene whose effect has not landed yet draws nothing but still ends where its effect ends:
// when its clock reaches the scene's end clock in the scene table. The show's order and its
// timing against the music then hold while the effects are built one by one.
#include "assets/scene_table.h"
#include "core/scene.h"

class PlaceholderScene : public Scene {
  public:
    explicit PlaceholderScene(int number) : endClock_(float(SceneTable[number].endClock)) {}
    void drawFrame() override {
        if (ShowClock >= endClock_) finished = 1;
    }

  private:
    float endClock_;
};
