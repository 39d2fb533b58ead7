#include "image/Preview.h"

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

std::uint8_t Blend(std::uint8_t source, std::uint8_t destination, unsigned alpha) {
    return static_cast<std::uint8_t>((source * alpha + destination * (255 - alpha) + 127) / 255);
}

// Source-over of one straight-alpha RGBA pixel onto an opaque colour.
Colour Over(const std::uint8_t* rgba, Colour under) {
    const unsigned alpha = rgba[3];
    if (alpha == 255) return Rgb(rgba[0], rgba[1], rgba[2]);
    if (alpha == 0) return under;
    return Rgb(Blend(rgba[0], under & 0xFF, alpha), Blend(rgba[1], (under >> 8) & 0xFF, alpha),
               Blend(rgba[2], (under >> 16) & 0xFF, alpha));
}

// For each visible destination pixel of the span [first, last), the source pixel whose area holds
// the destination pixel's centre: floor((d + 0.5) * sourceSize / spanSize), in integers.
// Returns the first visible destination pixel; `map` gets one entry per visible pixel.
std::int64_t MapSpan(std::int64_t first, std::int64_t last, int rasterSize, int sourceSize,
                     std::vector<int>& map) {
    map.clear();
    const std::int64_t begin = std::max<std::int64_t>(first, 0);
    const std::int64_t end = std::min<std::int64_t>(last, rasterSize);
    const auto span = static_cast<std::uint64_t>(last - first);
    for (std::int64_t p = begin; p < end; ++p) {
        const auto d = static_cast<std::uint64_t>(p - first);
        map.push_back(static_cast<int>((2 * d + 1) * static_cast<std::uint64_t>(sourceSize) / (2 * span)));
    }
    return begin;
}

}  // namespace

Preview::Preview(Colour backColor)
    : backColor_(backColor), pixels_(static_cast<std::size_t>(PixelWidth) * PixelHeight, backColor) {}

void Preview::Clear() { std::fill(pixels_.begin(), pixels_.end(), backColor_); }

std::int64_t Preview::PixelColumnOf(double x) { return NearestPixel(x, PixelWidth, ScaleWidth); }

std::int64_t Preview::PixelRowOf(double y) { return NearestPixel(y, PixelHeight, ScaleHeight); }

void Preview::DrawStretched(const DecodedPicture& picture, double x, double y, double width, double height) {
    const int sourceWidth = picture.Width();
    const int sourceHeight = picture.Height();
    if (sourceWidth <= 0 || sourceHeight <= 0) return;
    if (!(width > 0) || !(height > 0)) return;  // also refuses NaN
    if (!std::isfinite(x) || !std::isfinite(y)) return;

    const std::int64_t left = PixelColumnOf(x);
    const std::int64_t right = PixelColumnOf(x + width);
    const std::int64_t top = PixelRowOf(y);
    const std::int64_t bottom = PixelRowOf(y + height);
    if (right <= left || bottom <= top) return;  // less than a pixel across

    std::vector<int> columns;
    std::vector<int> rows;
    const std::int64_t firstColumn = MapSpan(left, right, PixelWidth, sourceWidth, columns);
    const std::int64_t firstRow = MapSpan(top, bottom, PixelHeight, sourceHeight, rows);

    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::uint8_t* source = picture.Row(rows[r]);
        if (source == nullptr) continue;
        Colour* line = pixels_.data() + (firstRow + static_cast<std::int64_t>(r)) * PixelWidth + firstColumn;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            line[c] = Over(source + 4 * static_cast<std::size_t>(columns[c]), line[c]);
        }
    }
}

Colour Preview::ColourAt(double x, double y) const {
    const std::int64_t column = PixelColumnOf(x);
    const std::int64_t row = PixelRowOf(y);
    if (column < 0 || column >= PixelWidth || row < 0 || row >= PixelHeight) return backColor_;
    return pixels_[static_cast<std::size_t>(row * PixelWidth + column)];
}

}  // namespace qelt::image
