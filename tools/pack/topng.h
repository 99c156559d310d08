#pragma once
// velmora-pack topng PICTURE.gif OUT.png: decodes a picture with the show's own GIF reader and
// writes what the show shows as an RGB PNG: every 6-bit palette component times 4, as the
// display palette expands it (63 shows as 252).
#include <string>
#include <vector>

namespace packtool {

// False with a reason when the picture cannot be read or the PNG cannot be written. A damaged
// GIF is refused with the reason the show's reader gives (the show would end on it).
bool gifToPng(const std::string& gif, const std::string& png, std::string& error);

// The command, given its operands (the picture, the PNG). Exit status 0 done, 1 failed (the
// reason on standard error), 2 wrong operands.
int runTopng(const std::vector<std::string>& operands);

} // namespace packtool
