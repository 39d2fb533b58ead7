// The colour each palette index of a GIF frame paints, as Qt's GIF reader gives it.
#pragma once

#include <array>
#include <cstdint>

namespace qelt::image::gif {

// One pixel as its four bytes R, G, B, A lie in memory.
using Pixel = std::uint32_t;

Pixel PixelOf(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

// Where the palette has no entry: transparent white.
Pixel Unlisted();

// A palette entry: `rgb` holds R, G, B, three bytes an entry.
struct PaletteView {
    const std::uint8_t* Rgb = nullptr;  // null for a frame without any colour table
    int Entries = 0;                    // the table's size as the file declares it
};

// The colour of every index for one frame: indices past the table paint transparent white, a
// missing table paints transparent black, and the transparent index keeps its colour at alpha 0.
class FrameColours {
public:
    FrameColours(PaletteView palette, int transparent);
    Pixel operator[](int index) const { return colours_[static_cast<std::size_t>(index & 0xFF)]; }

private:
    std::array<Pixel, 256> colours_{};
};

}  // namespace qelt::image::gif
