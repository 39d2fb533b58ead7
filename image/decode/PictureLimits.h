// What every picture decoder refuses and how far it may shrink a large JPEG while decoding.
#pragma once

#include <cstdint>
#include <string>

namespace qelt::image {

// Pictures beyond this many pixels are refused before any pixel is decoded.
constexpr std::int64_t MaxPicturePixels = 120'000'000;

inline std::string PictureSizeText(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

inline std::string TooManyPixelsText(std::int64_t width, std::int64_t height) {
    return "the picture is " + PictureSizeText(width, height) + ", more than the " +
           std::to_string(MaxPicturePixels / 1'000'000) + " megapixels that can be opened";
}

// A file whose data ends early or breaks its format's rules; `detail` says how, as the library or
// reader puts it.
inline std::string TruncatedText(const std::string& detail) {
    return "the file is truncated or corrupt (" + detail + ")";
}

inline std::string FramePastTheLastText(int frame, int frames) {
    return "there is no frame " + std::to_string(frame) + ": the picture has " + std::to_string(frames) +
           (frames == 1 ? " frame" : " frames, 0 to " + std::to_string(frames - 1));
}

// The window's preview raster in pixels, the largest that a whole picture is drawn into.
constexpr int PreviewPixelWidth = 337;
constexpr int PreviewPixelHeight = 167;

// Pixels each way, in the orientation a decoder delivers them (as stored, before any turn).
struct PixelSize {
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The least a picture shown for the preview may be shrunk to while it is decoded, as stored (turned
// a quarter when `transposed`): twice the preview's pixels each way as shown, so the nearest-neighbour
// stretch still has a pixel of its own under every preview pixel.
constexpr PixelSize PreviewLeastSize(bool transposed) {
    constexpr PixelSize Shown{2 * PreviewPixelWidth, 2 * PreviewPixelHeight};
    return transposed ? PixelSize{Shown.Height, Shown.Width} : Shown;
}

// The divisor (1, 2, 4 or 8) a JPEG stored at `stored` may be decoded at and still give at least
// `least` pixels each way: a JPEG decoder's reduced IDCT gives 1/2, 1/4 or 1/8 of the size at a
// fraction of the full decode's time and memory.
constexpr int ReducedJpegDivisor(const PixelSize& stored, const PixelSize& least) {
    for (const int d : {8, 4, 2}) {
        if (stored.Width / d >= least.Width && stored.Height / d >= least.Height) return d;
    }
    return 1;
}

// The same for the preview, of a JPEG of this size as shown; small pictures (128 x 64, 1280 x 64)
// stay whole.
constexpr int ReducedJpegDivisor(std::int64_t shownWidth, std::int64_t shownHeight) {
    return ReducedJpegDivisor({shownWidth, shownHeight}, PreviewLeastSize(false));
}

}  // namespace qelt::image
