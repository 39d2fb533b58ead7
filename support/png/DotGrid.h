// A grid of dots drawn as a grey picture, dark dots on a light ground as an LCD's glass shows them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace qelt::support {

constexpr int MaxZoom = 32;  // 4096 x 2048 pixels for the 128 x 64 display

struct GreyPicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;  // row by row, 0 black, 255 white
};

// `columns` x `rows` dots, each a `zoom` x `zoom` square (1 to MaxZoom), black where `on` says so,
// on white; from zoom 4 up a one-pixel line of ground between the dots, as between the glass's cells.
GreyPicture DrawDotGrid(int columns, int rows, int zoom, const std::function<bool(int x, int y)>& on);

}  // namespace qelt::support
