// The ways firmware packs dots into bytes: the controller's pages and the rows other libraries draw.
#pragma once

#include "image/prepare/Dots.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qelt::image {

enum class ByteLayout {
    PageLsb,  // pages of 8 rows, a byte per column, the top dot in bit 0: the controller's own
    PageMsb,  // the same with the top dot in bit 7
    RowsMsb,  // rows padded to whole bytes, the leftmost dot in bit 7 (Adafruit GFX's drawBitmap)
    RowsLsb,  // the same with the leftmost dot in bit 0 (XBM, u8g2's drawXBM)
};

// "page-lsb", "page-msb", "rows-msb", "rows-lsb", as the command line names them.
const char* LayoutName(ByteLayout layout);

// How the layout's bytes hold the dots, in words: for the comments of the source texts.
std::string LayoutDescription(ByteLayout layout);

// Bytes of a page image of `size`: whole pages of 8 rows, or whole bytes of 8 columns a row.
std::size_t ByteCount(DotSize size, ByteLayout layout);

std::vector<std::uint8_t> PackBytes(const Dots& dots, ByteLayout layout);

// The dots of ByteCount(size, layout) bytes; padding bits are ignored.
Dots UnpackBytes(const std::uint8_t* bytes, DotSize size, ByteLayout layout);

}  // namespace qelt::image
