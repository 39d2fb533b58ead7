// What a PNG's header may claim before any decoder allocates for it.
#pragma once

#include <cstdint>
#include <string>

namespace qelt::image {

// Why a PNG whose header claims this size, bit depth and colour type is refused before its
// pixels are decoded: no pixels, more than the pixel limit, a side past the side limit, or rows
// that inflate past the sample limit. Empty when it passes.
std::string PngClaimProblem(std::uint32_t width, std::uint32_t height, unsigned bitDepth, unsigned colourType);

}  // namespace qelt::image
