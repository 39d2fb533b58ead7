#include "image/preview/Preview.h"

#include <algorithm>
#include <cmath>

namespace qelt::image {

namespace {

// Far beyond any raster, small enough that products below stay inside 64 bits.
constexpr double EdgeLimit = 1 << 30;

// floor(units * pixels / scale + 0.5). Exact for whole units: the product is an integer and the
// scales are powers of two. Non-finite or huge values are pinned far outside the raster.
std::int64_t NearestPixel(double units, int pixels, int scale) {
    const double value = std::floor(units * pixels / scale + 0.5);
    if (std::isnan(value)) return -static_cast<std::int64_t>(EdgeLimit);
    return static_cast<std::int64_t>(std::clamp(value, -EdgeLimit, EdgeLimit));
}

}  // namespace

Preview::Preview(Colour backColor)
    : backColor_(backColor), pixels_(static_cast<std::size_t>(PixelWidth) * PixelHeight, backColor) {}

void Preview::Clear() { std::fill(pixels_.begin(), pixels_.end(), backColor_); }

std::int64_t Preview::PixelColumnOf(double x) { return NearestPixel(x, PixelWidth, ScaleWidth); }

std::int64_t Preview::PixelRowOf(double y) { return NearestPixel(y, PixelHeight, ScaleHeight); }

Colour Preview::ColourAt(double x, double y) const {
    const std::int64_t column = PixelColumnOf(x);
    const std::int64_t row = PixelRowOf(y);
    if (column < 0 || column >= PixelWidth || row < 0 || row >= PixelHeight) return backColor_;
    return pixels_[static_cast<std::size_t>(row * PixelWidth + column)];
}

}  // namespace qelt::image
