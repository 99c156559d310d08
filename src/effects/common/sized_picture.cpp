/*
 * Loads a GIF from the data source and refuses it with error 22 when its size differs from the one
 * the caller needs. The message names the file and both sizes.
 */
#include "effects/common/sized_picture.h"

#include "assets/data_source.h"
#include "assets/files.h"
#include "assets/gif.h"

#include <cstdio>

BitMap* loadSizedPicture(const char* name, int width, int height) {
    const uint32_t offset = dataSource.offsetOf(name);
    BitMap* picture = loadGif(dataSource.pathFor(name), offset);
    if (picture->width != width || picture->height != height) {
        char detail[160];
        std::snprintf(detail, sizeof detail, "%s is %dx%d, not %dx%d.", name, int(picture->width),
                      int(picture->height), width, height);
        // The rejected picture is freed before the error is raised.
        freeBitMap(picture);
        fatalError(22, detail);
        return nullptr; // not reached: error 22 ends the show
    }
    return picture;
}
