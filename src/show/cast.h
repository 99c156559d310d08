#pragma once
// The twelve scene objects of the show, globals that live for the whole run, and the cast the
// show entry runs: the scenes in show order and the fields of the two hand-overs.
#include "effects/anim1/anim1.h"
#include "effects/anim2/anim2.h"
#include "effects/catedral/catedral.h"
#include "effects/esfera/esfera.h"
#include "effects/foc/foc.h"
#include "effects/group/group.h"
#include "effects/grupname/grupname.h"
#include "effects/lletres/lletres.h"
#include "effects/sala/sala.h"
#include "effects/spiral/spiral.h"
#include "effects/tunnel3d/tunnel3d.h"
#include "effects/tunnelmo/tunnelmo.h"

#include "assets/scene_table.h"

#include <array>

extern Lletres lletres;
extern GrupName grupName;
extern Catedral catedral;
extern Sala sala;
extern Foc foc;
extern Spiral spiral;
extern TunnelMo tunnelMo;
extern Group group;
extern Anim1 anim1;
extern Anim2 anim2;
extern Tunnel3D tunnel3D;
extern Esfera esfera;

struct ShowCast {
    std::array<Scene*, kSceneCount> scenes{}; // show order: index 0 GrupName .. 11 Anim2
    uint8_t** esferaSourceFrame = nullptr;    // set to Tunnel3D's buffers[0] before Esfera
    uint8_t** lletresSourceFrame = nullptr;   // set to Esfera's buffers[1] before Lletres
    uint8_t** lletresSourcePalette = nullptr; // set to Esfera's palette before Lletres
};

// The show's own cast: the twelve globals above.
ShowCast showCast();
