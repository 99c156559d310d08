#pragma once
// The Tunnel3D scene. Until its effect lands it runs with the framework's base operations.
#include "core/scene.h"


class Tunnel3D : public Scene {
public:
};
