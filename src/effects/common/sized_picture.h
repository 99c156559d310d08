#pragma once
// Pictures whose size a scene relies on: the ray-traced scenes index their textures as 256 x 256
// and copy 320 x 200 backgrounds without bounds, so a picture of another size is refused when it
// is loaded (fatal error 22 with the name and both sizes), not read past later.
//
//   loadSizedPicture(name, width, height)   the named picture from the data source
#include "assets/bitmap.h"

BitMap* loadSizedPicture(const char* name, int width, int height);
