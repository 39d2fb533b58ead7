/*
 * Starts from an all-white picture and blackens the pixels of dots that are on, finding each
 * pixel's dot by dividing its position by the zoom.
 */
#include "image/DotPicture.h"

#include <algorithm>

namespace qelt::image {

GreyPicture DrawDots(const Dots& dots, int zoom) {
    zoom = std::clamp(zoom, 1, MaxZoom);
    // The gap is the last row and column of each square: at zoom 4 a dot is 3 x 3 black pixels.
    const int gap = zoom >= 4 ? 1 : 0;
    GreyPicture picture;
    picture.Width = DisplayWidth * zoom;
    picture.Height = DisplayHeight * zoom;
    picture.Pixels.assign(static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height), 255);
    for (int y = 0; y < picture.Height; ++y) {
        if (y % zoom >= zoom - gap) continue;
        std::uint8_t* row = picture.Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.Width);
        for (int x = 0; x < picture.Width; ++x)
            if (x % zoom < zoom - gap && DotAt(dots, x / zoom, y / zoom) != 0) row[x] = 0;
    }
    return picture;
}

}  // namespace qelt::image
