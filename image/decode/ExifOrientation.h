// The EXIF orientation a JPEG or TIFF file records, read from the file's own bytes.
#pragma once

#include <istream>

namespace qelt::image {

// 1 to 8 as EXIF numbers them (1: as stored, 6: a quarter turn clockwise ...), 1 when the file
// records none or is neither JPEG nor TIFF. Reads the headers only.
unsigned ExifOrientationOf(std::istream& file);

}  // namespace qelt::image
