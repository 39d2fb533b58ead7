// Reading a page image back from a file: the 1024 raw bytes, or the 2048 hex digits of the hex view.
#pragma once

#include "image/preview/DisplayImage.h"

#include <string>

namespace qelt::image {

// Exactly 1024 bytes are the raw image; anything else must be 2048 hex digits, white space
// anywhere between them allowed. Empty on success, else what is wrong.
std::string ReadPageImage(const std::string& contents, DisplayBuffer& buffer);

}  // namespace qelt::image
