// Grey pictures encoded as PNG files: by libpng, on Windows by WIC (support/wic/).
#pragma once

#include "support/png/DotGrid.h"

#include <string>

namespace qelt::support {

// The PNG file of `picture`, 8-bit grey; empty when the encoder refuses (with `error` saying why).
std::string EncodePng(const GreyPicture& picture, std::string& error);

}  // namespace qelt::support
