// The 128 x 64 dots of the display one by one, and the page image they pack into.
#pragma once

#include "image/preview/DisplayImage.h"

#include <array>
#include <cstdint>

namespace qelt::image {

constexpr int DotCount = protocol::DisplayWidth * protocol::DisplayHeight;

// Row by row from the top left; 1 is a dot that is on (dark on the glass).
using Dots = std::array<std::uint8_t, DotCount>;

inline std::uint8_t& DotAt(Dots& dots, int x, int y) {
    return dots[static_cast<std::size_t>(y * protocol::DisplayWidth + x)];
}
inline std::uint8_t DotAt(const Dots& dots, int x, int y) {
    return dots[static_cast<std::size_t>(y * protocol::DisplayWidth + x)];
}

// Dots into DisplayBuffer(1..1024): byte 1 + 128 * page + column, bit k the dot at row 8 * page + k.
void PackDots(const Dots& dots, DisplayBuffer& buffer);
Dots UnpackDots(const DisplayBuffer& buffer);

}  // namespace qelt::image
