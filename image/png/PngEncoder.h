// Grey pictures encoded as PNG files by libpng.
#pragma once

#include "image/DotPicture.h"

#include <string>

namespace qelt::image {

// The PNG file of `picture`, 8-bit grey; empty when libpng refuses (with `error` saying why).
std::string EncodePng(const GreyPicture& picture, std::string& error);

}  // namespace qelt::image
