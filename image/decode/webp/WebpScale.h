// The size a WebP is decoded at: libwebp scales while it decodes, to any size, so a large picture
// is shrunk to what its sink needs.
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

// Stored `width` x `height` divided by the largest whole number that still keeps at least `least`
// pixels each way (as ReducedJpegDivisor does with its powers of two).
constexpr DecodedSize ReducedWebpSize(int width, int height, const PixelSize& least) {
    const std::int64_t divisor = std::max<std::int64_t>(
        1, std::min(width / std::max<std::int64_t>(1, least.Width), height / std::max<std::int64_t>(1, least.Height)));
    return {static_cast<int>(width / divisor), static_cast<int>(height / divisor)};
}

// The same for the preview, shown transposed or not: twice the preview's pixels each way as shown,
// so the stretch to the preview still has a pixel under every dot.
constexpr DecodedSize ReducedWebpSize(int width, int height, bool transposed) {
    return ReducedWebpSize(width, height, PreviewLeastSize(transposed));
}

}  // namespace qelt::image
