#pragma once
// The TunnelMo scene. Until its effect lands it runs with the framework's base operations.
#include "core/scene.h"


class TunnelMo : public Scene {
public:
};
