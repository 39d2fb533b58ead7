// What a BMP's info header must hold to be read, shared by BMP files and the bitmaps in icons.
#pragma once

#include "image/decode/formats/BmpInfo.h"

#include <string>

namespace qelt::image::formats {

// Empty when the bit depth, planes and compression go together and the size can be opened, else
// why not. `height` is the count of rows (an icon's bitmap holds twice its height).
std::string BmpKindProblem(const BmpInfo& info, std::int64_t height);

}  // namespace qelt::image::formats
