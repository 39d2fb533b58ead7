// Turns the preview into the page image, and the page image into its hex view and assembler listing.
#pragma once

#include "image/preview/DisplayImage.h"
#include "image/preview/Preview.h"

#include <string>

namespace qelt::image {

constexpr Colour Threshold = 10000;

// Reads the 8192 dots of the preview into DisplayBuffer(1..1024): normal mode sets a dot below the
// threshold, inverse mode a dot above it.
void Digitize(const Preview& preview, bool inverse, DisplayBuffer& buffer);

// 2048 hex digits of DisplayBuffer(1..1024), no separators.
std::string BuildHexView(const DisplayBuffer& buffer);

// 32 lines "        DB ,0x..,0x.." of 32 bytes each, every line ended by CR LF (5536 characters).
std::string BuildListing(const DisplayBuffer& buffer);

}  // namespace qelt::image
