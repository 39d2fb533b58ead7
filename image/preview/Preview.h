// The preview raster: a fixed 337 x 167 pixel image with a 128 x 64 unit coordinate system.
#pragma once

#include "image/decode/PictureLimits.h"
#include "image/preview/DisplayImage.h"

#include <cstdint>
#include <vector>

namespace qelt::image {

// A colour as the preview reports it: red + 256 * green + 65536 * blue.
using Colour = std::uint32_t;

constexpr Colour Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<Colour>(r) | (static_cast<Colour>(g) << 8) | (static_cast<Colour>(b) << 16);
}

class Preview {
public:
    static constexpr int PixelWidth =
        PreviewPixelWidth;  // inner area of the picture box, 5055 twips at 15 twips a pixel
    static constexpr int PixelHeight = PreviewPixelHeight;  // 2505 twips
    static constexpr int ScaleWidth = 128;                  // user units across
    static constexpr int ScaleHeight = 64;                  // user units down

    // The background of an empty preview: the inactive title bar colour of the default desktop scheme.
    // Fixed rather than read from the desktop so that the window and the command line agree.
    static constexpr Colour DefaultBackColor = Rgb(191, 205, 219);

    explicit Preview(Colour backColor = DefaultBackColor);

    Colour BackColor() const { return backColor_; }

    // Every pixel becomes the background colour.
    void Clear();

    // The colour at user point (x, y); the background for a point outside the raster.
    Colour ColourAt(double x, double y) const;

    // The pixel column or row a user coordinate falls on: the nearest pixel, which may lie outside
    // the raster. ColourAt and the digitizer both go through these so they always agree.
    static std::int64_t PixelColumnOf(double x);
    static std::int64_t PixelRowOf(double y);

    // The raster, row by row, PixelWidth * PixelHeight colours.
    const std::vector<Colour>& Pixels() const { return pixels_; }

private:
    friend class PreviewStretch;                               // draws into the raster row by row
    friend Preview GlassPreview(const DisplayBuffer& buffer);  // draws the page image's dots
    Colour backColor_;
    std::vector<Colour> pixels_;
};

}  // namespace qelt::image
