// A PNG's stored samples widened to straight RGBA, 8 bits a channel, as Qt's PNG reader shows them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qelt::image {

// The colour types of a PNG header.
enum class PngColour : std::uint8_t { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

// What a stored row needs to be read: its colour type and bit depth, the colour of each index
// (palettes, and grey of at most 8 bits), and the sample that the tRNS chunk makes transparent.
class PngSamples {
public:
    // Grey and truecolour pictures; `key` says whether `keyGrey`/`keyRgb` (as stored) are transparent.
    PngSamples(PngColour colour, int bitDepth, bool key, std::uint16_t keyGrey, std::array<std::uint16_t, 3> keyRgb);
    // Palette pictures: `entries` colours of three bytes, the first `alphas` of them with an alpha.
    PngSamples(int bitDepth, const std::uint8_t* rgb, int entries, const std::uint8_t* alpha, int alphas);

    // `count` pixels of a stored row (unfiltered, packed as in the file) into `rgba`, each pixel
    // `step` bytes after the one before (4 for a whole row, more for an interlaced pass).
    void Widen(const std::uint8_t* stored, int count, std::uint8_t* rgba, std::size_t step) const;

private:
    PngColour colour_;
    int bitDepth_;
    bool key_ = false;
    std::uint16_t keyGrey_ = 0;
    std::array<std::uint16_t, 3> keyRgb_{};
    std::array<std::array<std::uint8_t, 4>, 256> table_{};  // RGBA of each value, for samples of 8 bits or fewer
};

}  // namespace qelt::image
