// The dots as one-bit picture files that image tools read: PBM and XBM.
#pragma once

#include "image/prepare/Dots.h"

#include <string>

namespace qelt::image {

// Binary PBM (P4): 128 x 64, rows from the top, the leftmost dot in the high bit, 1 black.
std::string PortableBitmap(const Dots& dots);

// X bitmap source: NAME_width, NAME_height and NAME_bits, the leftmost dot in the low bit.
// `name` must be a C identifier.
std::string XBitmap(const Dots& dots, const std::string& name);

}  // namespace qelt::image
