// The bitmap pictures of icons: colour rows, then the 1-bit mask that makes pixels transparent.
#pragma once

#include "image/decode/DecodeOutcome.h"
#include "image/decode/PictureRows.h"
#include "image/decode/formats/FileBytes.h"
#include "image/decode/formats/IconEntries.h"

namespace qelt::image::formats {

// The pixels as Qt's icon reader gives them: up to 8 and 16 bits the mask's set bits are
// transparent black, and so are indices past the palette; 24 and 32 bits leave the mask alone, and 32 bits carry alpha, which Qt
// premultiplies and takes back out, losing what that rounds away.
DecodeOutcome DecodeIconBitmap(FileBytes& in, const IconEntry& entry, Orientation turn, RowSink& sink);

// Qt's premultiply and back of one 8-bit channel under `alpha` (not 0 or 255).
std::uint8_t PremultipliedAndBack(std::uint8_t value, std::uint8_t alpha);

}  // namespace qelt::image::formats
