// The page image as source text for firmware: assembler byte lines and a C array.
#pragma once

#include "image/preview/DisplayImage.h"

#include <string>

namespace qelt::image {

// 32 lines of 32 bytes, "        DB 0x0A,0x0D,..." with `directive` in place of DB, LF line ends.
// Unlike the window's listing there is no comma before the first byte, so assemblers take it.
std::string AssemblerLines(const DisplayBuffer& buffer, const std::string& directive);

// A header that defines `static const uint8_t name[1024]` with the display's size and byte layout;
// `progmem` puts the array in an AVR's flash. `name` must be a C identifier.
std::string CArray(const DisplayBuffer& buffer, const std::string& name, bool progmem);

}  // namespace qelt::image
