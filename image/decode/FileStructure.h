// Structure checks that spot cut-short or empty picture files before a decoder sees them.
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

// The size a PNG, BMP or GIF header claims (a GIF's logical screen), for decoders that allocate
// the whole picture before saying how large it is. False for other files and short headers.
bool ClaimedSizeOf(std::istream& file, std::uint64_t& width, std::uint64_t& height);

// For decoders that fill a cut-short JPEG with grey without complaint: empty when `file` is no
// JPEG or its segments run whole up to the end-of-image marker, otherwise what is wrong. Reads the
// whole file once, a buffer at a time.
std::string JpegStructureProblemOf(std::istream& file);

}  // namespace qelt::image
