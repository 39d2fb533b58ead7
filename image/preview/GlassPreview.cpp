/*
 * Paints the set bits of a page image as dark cells on a light raster, each cell spanning the
 * pixels between its own corner and the next dot's.
 */
#include "image/preview/GlassPreview.h"

#include <algorithm>

namespace qelt::image {

Preview GlassPreview(const DisplayBuffer& buffer) {
    Preview glass(GlassGroundColour);
    for (int y = 0; y < protocol::DisplayHeight; ++y) {
        // A cell ends where the next begins, so none overlap or leave gaps: dot row 0 covers pixel
        // rows 0 to 2, dot row 1 rows 3 and 4. The pixel Digitize samples is thus inside the dot's
        // own cell.
        const auto top = static_cast<int>(std::clamp<std::int64_t>(Preview::PixelRowOf(y), 0, Preview::PixelHeight));
        const auto bottom =
            static_cast<int>(std::clamp<std::int64_t>(Preview::PixelRowOf(y + 1), 0, Preview::PixelHeight));
        for (int x = 0; x < protocol::DisplayWidth; ++x) {
            const std::uint8_t byte = buffer[static_cast<std::size_t>(1 + protocol::DisplayWidth * (y / 8) + x)];
            if ((byte >> (y % 8) & 1) == 0) continue;
            const auto left =
                static_cast<int>(std::clamp<std::int64_t>(Preview::PixelColumnOf(x), 0, Preview::PixelWidth));
            const auto right =
                static_cast<int>(std::clamp<std::int64_t>(Preview::PixelColumnOf(x + 1), 0, Preview::PixelWidth));
            for (int row = top; row < bottom; ++row)
                std::fill(glass.pixels_.begin() + row * Preview::PixelWidth + left,
                          glass.pixels_.begin() + row * Preview::PixelWidth + right, GlassDotColour);
        }
    }
    return glass;
}

}  // namespace qelt::image
