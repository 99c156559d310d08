#pragma once
// The Foc scene. Until its effect lands it runs with the framework's base operations.
#include "core/scene.h"


class Foc : public Scene {
public:
};
