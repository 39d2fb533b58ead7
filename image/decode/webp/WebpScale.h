// The size a WebP is decoded at: libwebp scales while it decodes, to any size, so a large picture
// is shrunk to what the preview can show.
#pragma once

#include "image/decode/PictureLimits.h"

#include <algorithm>
#include <cstdint>

namespace qelt::image {

struct DecodedSize {
    int Width = 0;
    int Height = 0;
    bool operator==(const DecodedSize&) const = default;
};

// Stored `width` x `height`, shown transposed or not: divided by the largest whole number that
// still keeps at least twice the preview's pixels each way as shown (as ReducedJpegDivisor does
// with its powers of two), so the stretch to the preview still has a pixel under every dot.
constexpr DecodedSize ReducedWebpSize(int width, int height, bool transposed) {
    const std::int64_t shownWidth = transposed ? height : width;
    const std::int64_t shownHeight = transposed ? width : height;
    const std::int64_t divisor = std::max<std::int64_t>(
        1, std::min(shownWidth / (2 * PreviewPixelWidth), shownHeight / (2 * PreviewPixelHeight)));
    return {static_cast<int>(width / divisor), static_cast<int>(height / divisor)};
}

}  // namespace qelt::image
