// The dots as one-bit picture files that image tools read: PBM and XBM.
#pragma once

#include "image/prepare/Dots.h"

#include <string>

namespace qelt::image {

// Binary PBM (P4): rows from the top, the leftmost dot in the high bit, 1 black.
std::string PortableBitmap(const Dots& dots);

// X bitmap source: NAME_width, NAME_height and `static unsigned char NAME_bits[]`, the leftmost
// dot in the low bit; `progmem` makes the bits `static const` in flash as the C header puts them,
// for firmware (u8g2's drawXBMP), which image tools but Qt's reader then refuse. `name` must be a
// C identifier.
std::string XBitmap(const Dots& dots, const std::string& name, bool progmem);

}  // namespace qelt::image
