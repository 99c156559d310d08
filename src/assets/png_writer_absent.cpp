// The web build has no PNG library: no PNG is written there (the page can picture its canvas
// itself), and a request fails as an unsupported operation.
#include "assets/png_writer.h"

#include <cerrno>

bool writePng(const std::string&, const uint32_t*, int, int) {
    errno = ENOTSUP;
    return false;
}
