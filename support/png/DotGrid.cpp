/*
 * Starts from an all-white picture and blackens pixels where the callback says so, asking it per
 * pixel outside the gaps, not once per dot.
 */
#include "support/png/DotGrid.h"

#include <algorithm>

namespace qelt::support {

GreyPicture DrawDotGrid(int columns, int rows, int zoom, const std::function<bool(int x, int y)>& on) {
    zoom = std::clamp(zoom, 1, MaxZoom);
    // The gap is each cell's last row and column: at zoom 4, pixels 0 to 2 belong to the dot and 3
    // stays white.
    const int gap = zoom >= 4 ? 1 : 0;
    GreyPicture picture;
    picture.Width = std::max(columns, 0) * zoom;
    picture.Height = std::max(rows, 0) * zoom;
    picture.Pixels.assign(static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height), 255);
    for (int y = 0; y < picture.Height; ++y) {
        if (y % zoom >= zoom - gap) continue;
        std::uint8_t* row =
            picture.Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.Width);
        for (int x = 0; x < picture.Width; ++x)
            if (x % zoom < zoom - gap && on(x / zoom, y / zoom)) row[x] = 0;
    }
    return picture;
}

}  // namespace qelt::support
