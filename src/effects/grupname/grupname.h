#pragma once
// The GrupName scene. Until its effect lands it runs with the framework's base operations.
#include "core/scene.h"


class GrupName : public Scene {
public:
};
