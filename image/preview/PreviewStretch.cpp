/*
 * Draws a picture onto the preview raster as its rows arrive, blending each sampled source pixel
 * by its alpha. Begin works out once which shown column and row every visible raster pixel
 * samples, and must come before Wants and Take can have any effect. Those two look a delivered row
 * up in the sorted list of sampled lines, and Complete compares the count of distinct lines taken
 * with that list.
 */
#include "image/preview/PreviewStretch.h"

#include <algorithm>
#include <cmath>

namespace qelt::image {

namespace {

// Adding 127 before dividing by 255 rounds to the nearest value: source 200 over 100 at alpha 128
// gives 38427 / 255, which is 150.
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
std::int64_t MapSpan(std::int64_t first, std::int64_t last, int rasterSize, int sourceSize, std::vector<int>& map) {
    map.clear();
    const std::int64_t begin = std::max<std::int64_t>(first, 0);
    const std::int64_t end = std::min<std::int64_t>(last, rasterSize);
    const auto span = static_cast<std::uint64_t>(last - first);
    for (std::int64_t p = begin; p < end; ++p) {
        // Counted from the unclipped start, so a rectangle hanging off the raster shows its
        // visible part unshifted.
        const auto d = static_cast<std::uint64_t>(p - first);
        // With 4 source pixels over a span of 8 the entries are 0, 0, 1, 1, 2, 2, 3, 3. They never
        // fall as p grows, which the binary searches in Take rely on, and stay below sourceSize
        // because 2 * d + 1 is less than 2 * span.
        map.push_back(static_cast<int>((2 * d + 1) * static_cast<std::uint64_t>(sourceSize) / (2 * span)));
    }
    return begin;
}

}  // namespace

PreviewStretch::PreviewStretch(Preview& preview, double x, double y, double width, double height)
    : preview_(preview), x_(x), y_(y), width_(width), height_(height) {}

void PreviewStretch::Begin(const RowLayout& layout) {
    layout_ = layout;
    begun_ = true;
    columns_.clear();
    rows_.clear();
    lines_.clear();
    // On each early return below the line list stays empty, so no row is wanted and nothing is
    // drawn.
    if (layout.Width <= 0 || layout.Height <= 0) return;
    if (!(width_ > 0) || !(height_ > 0)) return;  // also refuses NaN
    if (!std::isfinite(x_) || !std::isfinite(y_)) return;

    const std::int64_t left = Preview::PixelColumnOf(x_);
    const std::int64_t right = Preview::PixelColumnOf(x_ + width_);
    const std::int64_t top = Preview::PixelRowOf(y_);
    const std::int64_t bottom = Preview::PixelRowOf(y_ + height_);
    if (right <= left || bottom <= top) return;  // less than a pixel across

    firstColumn_ = MapSpan(left, right, Preview::PixelWidth, layout.ShownWidth(), columns_);
    firstRow_ = MapSpan(top, bottom, Preview::PixelHeight, layout.ShownHeight(), rows_);
    if (columns_.empty() || rows_.empty()) {
        columns_.clear();
        rows_.clear();
        return;
    }
    // A delivered row is a shown row, or a shown column when the picture is turned a quarter.
    lines_ = layout.Turn.Transposed ? columns_ : rows_;
    // Enlarging repeats a line in neighbouring entries; as they are sorted, equal ones are
    // adjacent and one of each is left.
    lines_.erase(std::unique(lines_.begin(), lines_.end()), lines_.end());
    taken_.assign(lines_.size(), 0);
    takenCount_ = 0;
}

std::int64_t PreviewStretch::SampledLineOf(int y) const {
    if (!begun_ || y < 0 || y >= layout_.Height || lines_.empty()) return -1;
    const int line = layout_.Turn.FlipRows ? layout_.Height - 1 - y : y;
    const auto found = std::lower_bound(lines_.begin(), lines_.end(), line);
    if (found == lines_.end() || *found != line) return -1;
    return found - lines_.begin();
}

bool PreviewStretch::Wants(int y) const { return SampledLineOf(y) >= 0; }

void PreviewStretch::Take(int y, const std::uint8_t* rgba) {
    const std::int64_t index = SampledLineOf(y);
    if (index < 0 || rgba == nullptr) return;
    const int line = lines_[static_cast<std::size_t>(index)];
    // A line delivered twice counts once, or Complete could be reached with another still lacking.
    if (!taken_[static_cast<std::size_t>(index)]) {
        taken_[static_cast<std::size_t>(index)] = 1;
        ++takenCount_;
    }
    const Orientation turn = layout_.Turn;
    const int width = layout_.Width;
    // The stored column that shows shown position `along` of this line.
    const auto pixel = [&](int along) {
        const int column = turn.FlipColumns ? width - 1 - along : along;
        return rgba + 4 * static_cast<std::size_t>(column);
    };
    Colour* const raster = preview_.pixels_.data();
    constexpr auto Width = static_cast<std::size_t>(Preview::PixelWidth);
    if (!turn.Transposed) {
        // When enlarging, one source row fills several raster rows, so all entries equal to this
        // line are drawn now; the row is not kept.
        const auto [from, to] = std::equal_range(rows_.begin(), rows_.end(), line);
        for (auto r = from; r != to; ++r) {
            const auto rasterRow = static_cast<std::size_t>(firstRow_ + (r - rows_.begin()));
            Colour* out = raster + rasterRow * Width + static_cast<std::size_t>(firstColumn_);
            for (std::size_t c = 0; c < columns_.size(); ++c) out[c] = Over(pixel(columns_[c]), out[c]);
        }
    } else {
        // Turned a quarter, a delivered row is a shown column, so it is drawn downwards and rows_
        // picks the pixels along it.
        const auto [from, to] = std::equal_range(columns_.begin(), columns_.end(), line);
        for (auto c = from; c != to; ++c) {
            const auto rasterColumn = static_cast<std::size_t>(firstColumn_ + (c - columns_.begin()));
            for (std::size_t r = 0; r < rows_.size(); ++r) {
                Colour& out = raster[(static_cast<std::size_t>(firstRow_) + r) * Width + rasterColumn];
                out = Over(pixel(rows_[r]), out);
            }
        }
    }
}

bool PreviewStretch::Complete() const { return begun_ && takenCount_ == lines_.size(); }

}  // namespace qelt::image
