// Structure checks that spot cut-short or empty BMP, PNG and GIF files before Qt's handlers see them.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

namespace qelt::image {

// Qt's handlers decode a partial file of these formats without complaint, or leave libpng printing
// to stderr. Empty when `file` (of `fileSize` bytes) is none of these formats or is whole as far as
// its structure tells; otherwise what is wrong, for the user. Reads headers and block lengths only.
//   BMP: the uncompressed pixel rows must all be there.
//   PNG: a header chunk with a size, then whole chunks up to IEND.
//   GIF: every block whole; the file may end after any complete block.
std::string StructureProblemOf(std::istream& file, std::uint64_t fileSize);

}  // namespace qelt::image
