// The work a TIFF may ask for: its pages, the strips or tiles of a page, the bytes its samples
// inflate to and its sides, each checked before libtiff walks or inflates them.
#pragma once

#include "image/decode/FormatDecoder.h"

#include <tiffio.h>

#include <cstdint>
#include <string>

namespace qelt::image::tiff {

// Pages: scanners and fax software write hundreds; libtiff walks every directory before the last,
// and a chain of a million took 2.3 s and 117 MB to count.
constexpr int MaxTiffPages = 10'000;

// Strips or tiles of one page: a 120-megapixel page in strips of one row has 10 954, in libtiff's
// default tiles of 256 x 256 about 2 000; each costs libtiff microseconds however small it is.
constexpr std::uint64_t MaxTiffPieces = std::uint64_t{1} << 18;

// Tiles up to this side need no excuse; larger ones no larger than the page rounded up to 16.
constexpr std::uint32_t PlainTileSide = 1024;

// The pages of the file, counted from the directories' entry counts and links alone; stops past
// MaxTiffPages (then returns MaxTiffPages + 1), at a link that leads nowhere or back to a page
// already counted.
int CountTiffPages(const PictureFile& file);

// Why the current page of a file of `fileBytes` asks for more work than the limits allow; empty
// when it does not.
std::string PageWorkRefusal(TIFF* tiff, std::uint32_t width, std::uint32_t height, std::uint64_t fileBytes);

}  // namespace qelt::image::tiff
