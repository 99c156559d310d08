#pragma once
// The closing part's pictures: seven ray-traced rooms of checkered walls with their objects,
// and the endless final picture of random mirror spheres.
//
//   buildPicture(part, k, camera)   picture k (0..6): draws the camera's random offsets and up
//                                   vector (and picture 4's rods) from the show's generator,
//                                   fills part.world and part.operands; returns the depth
//   runPicture(part, k)             builds picture k, renders it into the window with the
//                                   credits going on; returns whether a key press waits on the
//                                   terminal (0 or 1). When the user has quit it only builds.
//   runFinalPicture(part)           new arrangements one after another until the user quits;
//                                   returns 1
#include "endpart/end_part.h"

int buildPicture(EndPart& part, int k, VisCamera& camera);
int32_t runPicture(EndPart& part, int k);
int32_t runFinalPicture(EndPart& part);

// One arrangement of the final picture: the room, a random camera position and up vector,
// ten mirror spheres.
void buildFinalArrangement(EndPart& part, VisCamera& camera);
