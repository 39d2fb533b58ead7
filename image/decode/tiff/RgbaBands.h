// The TIFFs only libtiff's own RGBA reader turns into colours (YCbCr, JPEG, CMYK, Lab, 2- and 4-bit
// samples...), read through it a strip's or a tile's height of rows at a time.
#pragma once

#include "image/decode/PictureMemory.h"
#include "image/decode/PictureRows.h"
#include "image/decode/tiff/TiffColours.h"
#include "image/decode/tiff/TiffFile.h"

#include <string>

namespace qelt::image::tiff {

// Hands the rows `sink` wants to it; the reader's pixels taken as `alpha` says (None: opaque,
// Straight: as they are, Premultiplied: made straight).
bool ReadRgbaBands(TiffFile& file, std::uint32_t width, std::uint32_t height, AlphaKind alpha, RowSink& sink,
                   MemoryShare& share, std::string& error);

}  // namespace qelt::image::tiff
