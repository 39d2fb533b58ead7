// Reading a page image back from a file: its raw bytes, or their hex digits as convert writes them.
#pragma once

#include "image/preview/DisplayImage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qelt::image {

// Exactly `count` bytes are the raw image; anything else must be 2 * count hex digits, white
// space anywhere between them allowed. Empty on success with `bytes` filled, else what is wrong.
std::string ReadPageBytes(const std::string& contents, std::size_t count, std::vector<std::uint8_t>& bytes);

// The display's 1024 bytes so read into DisplayBuffer(1..1024), which is left alone on failure.
std::string ReadPageImage(const std::string& contents, DisplayBuffer& buffer);

}  // namespace qelt::image
