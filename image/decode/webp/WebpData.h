// A WebP file's bytes, read from its stream in pieces or whole, their memory from the picture budget.
#pragma once

#include "image/decode/FormatDecoder.h"
#include "image/decode/PictureMemory.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qelt::image::webp {

// Reads up to `bytes` more of `file` into `data`; false when the stream fails.
bool ReadMore(const PictureFile& file, std::size_t bytes, std::vector<std::uint8_t>& data);

// The whole file, its size taken from `share` first.
bool ReadWhole(const PictureFile& file, std::vector<std::uint8_t>& data, MemoryShare& share, std::string& error);

}  // namespace qelt::image::webp
