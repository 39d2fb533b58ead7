// The work a TIFF may ask for (its pages, the strips or tiles of a page: the limits are the core's,
// which the Windows build holds WIC to as well), checked before libtiff walks or inflates them.
#pragma once

#include "image/decode/FormatDecoder.h"
#include "image/decode/PictureWork.h"

#include <tiffio.h>

#include <cstdint>
#include <string>

namespace qelt::image::tiff {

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
