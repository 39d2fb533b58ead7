/*
 * Resolves all 256 indices up front, so painting a pixel is one array read whatever index the
 * image data holds.
 */
#include "image/decode/gif/GifColours.h"

#include <cstring>

namespace qelt::image::gif {

Pixel PixelOf(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    const std::uint8_t bytes[4] = {r, g, b, a};
    Pixel p;
    // Copying the bytes keeps R first in memory on any byte order, which shifting them into an
    // integer would not.
    std::memcpy(&p, bytes, sizeof p);
    return p;
}

Pixel Unlisted() { return PixelOf(0xFF, 0xFF, 0xFF, 0); }

FrameColours::FrameColours(PaletteView palette, int transparent) {
    for (int i = 0; i < 256; ++i) {
        Pixel& p = colours_[static_cast<std::size_t>(i)];
        // Qt keeps one more entry past the table, transparent white, but none without a table.
        if (palette.Rgb == nullptr) {
            p = i > palette.Entries ? Unlisted() : PixelOf(0, 0, 0, 0);
            continue;
        }
        if (i >= palette.Entries) {
            p = Unlisted();
            continue;
        }
        const std::uint8_t* c = palette.Rgb + 3 * i;
        // A transparent of -1 matches no index, so every listed colour stays opaque.
        p = PixelOf(c[0], c[1], c[2], i == transparent ? 0 : 0xFF);
    }
}

}  // namespace qelt::image::gif
