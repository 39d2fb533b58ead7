// The dots drawn as a grey picture, dark dots on a light ground as the glass shows them.
#pragma once

#include "image/Dots.h"

#include <cstdint>
#include <vector>

namespace qelt::image {

constexpr int MaxZoom = 32;  // 4096 x 2048 pixels

struct GreyPicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;  // row by row, 0 black, 255 white
};

// Each dot a `zoom` x `zoom` square (1 to MaxZoom), black on white; from 4 up a one-pixel line of
// ground between the dots, as between the glass's cells.
GreyPicture DrawDots(const Dots& dots, int zoom);

}  // namespace qelt::image
