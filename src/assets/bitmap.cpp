/*
 * Releases a picture together with the pixel and palette blocks it owns.
 */
#include "assets/bitmap.h"

#include "assets/files.h"

void freeBitMap(BitMap* bitmap) {
    if (!bitmap) return;
    freeBlock(bitmap->pixels);
    freeBlock(bitmap->palette);
    delete bitmap;
}
