#include "show/cast.h"

#include "core/random.h"

// Built in this order within this file; the generator is seeded between Sala and Foc, so a
// constructor after the seed that draws numbers sees the sequence from 230.
Lletres lletres;
GrupName grupName;
Catedral catedral;
Sala sala;
static const bool randomSeeded = (seedRandom(230), true);
Foc foc;
Spiral spiral;
TunnelMo tunnelMo;
Group group;
Anim1 anim1;
Anim2 anim2;
Tunnel3D tunnel3D;
Esfera esfera;

ShowCast showCast() {
    ShowCast cast;
    cast.scenes = {&grupName, &catedral, &sala,     &spiral, &foc,     &tunnelMo,
                   &anim1,    &group,    &tunnel3D, &esfera, &lletres, &anim2};
    cast.esferaSourceFrame = &esfera.sourceFrame;
    cast.lletresSourceFrame = &lletres.sourceFrame;
    cast.lletresSourcePalette = &lletres.sourcePalette;
    return cast;
}
