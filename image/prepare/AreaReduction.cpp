#include "image/prepare/AreaReduction.h"

#include <algorithm>
#include <cmath>

namespace qelt::image {

using protocol::DisplayHeight;
using protocol::DisplayWidth;

namespace {

struct Placement {
    double OriginX, OriginY, ScaleX, ScaleY;
};

// Where the turned picture (`width` x `height` as shown) lies on the display, in dots.
Placement PlacementOf(int width, int height, const Geometry& geometry) {
    const double across = static_cast<double>(DisplayWidth) / width;
    const double down = static_cast<double>(DisplayHeight) / height;
    Placement p{0, 0, across, down};
    switch (geometry.Placement) {
    case Fit::Stretch:
        break;
    case Fit::Contain:
    case Fit::Cover: {
        const double scale = geometry.Placement == Fit::Contain ? std::min(across, down) : std::max(across, down);
        p = {(DisplayWidth - width * scale) / 2, (DisplayHeight - height * scale) / 2, scale, scale};
        break;
    }
    case Fit::None:
        p = {0, 0, 1, 1};
        break;
    }
    p.OriginX += geometry.OffsetX;
    p.OriginY += geometry.OffsetY;
    return p;
}

}  // namespace

AreaReduction::AreaReduction(int width, int height, const Geometry& geometry)
    : transposed_(geometry.Rotate == 90 || geometry.Rotate == 270),
      background_(geometry.BlackBackground ? 0.0 : 255.0),
      acrossCoverage_(DisplayWidth, 0.0),
      downCoverage_(DisplayHeight, 0.0) {
    if (width <= 0 || height <= 0) return;
    const int shownWidth = transposed_ ? height : width;
    const int shownHeight = transposed_ ? width : height;
    const Placement p = PlacementOf(shownWidth, shownHeight, geometry);

    // Source columns run across the display unless turned; a turn of 180 or 270 degrees, or a
    // flip along that axis, runs them backwards.
    const int r = geometry.Rotate;
    bool columnsReversed = r == 180 || r == 270;
    bool rowsReversed = r == 90 || r == 180;
    if (transposed_) {
        columnsReversed ^= geometry.FlipV;
        rowsReversed ^= geometry.FlipH;
    } else {
        columnsReversed ^= geometry.FlipH;
        rowsReversed ^= geometry.FlipV;
    }
    const bool columnsDown = transposed_;
    columnSpans_ = SpansOf(width, columnsDown, columnsReversed, columnsDown ? p.OriginY : p.OriginX,
                           columnsDown ? p.ScaleY : p.ScaleX, columnsDown ? downCoverage_ : acrossCoverage_);
    rowSpans_ = SpansOf(height, !columnsDown, rowsReversed, columnsDown ? p.OriginX : p.OriginY,
                        columnsDown ? p.ScaleX : p.ScaleY, columnsDown ? acrossCoverage_ : downCoverage_);

    firstColumn_ = width;
    endColumn_ = 0;
    for (int x = 0; x < width; ++x) {
        if (columnSpans_[static_cast<std::size_t>(x)].Count == 0) continue;
        firstColumn_ = std::min(firstColumn_, x);
        endColumn_ = x + 1;
    }
    line_.assign(3 * static_cast<std::size_t>(columnsDown ? DisplayHeight : DisplayWidth), 0.0);
}

std::vector<AreaReduction::Span> AreaReduction::SpansOf(int size, bool vertical, bool reversed, double origin,
                                                        double scale, std::vector<double>& coverage) {
    const int dots = vertical ? DisplayHeight : DisplayWidth;
    std::vector<Span> spans(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
        const int shown = reversed ? size - 1 - i : i;
        const double start = origin + shown * scale;
        const double end = start + scale;
        // Pinned to the display before converting: a cropped picture can reach far beyond it.
        const int first = static_cast<int>(std::floor(std::clamp(start, 0.0, static_cast<double>(dots))));
        const int last = static_cast<int>(std::ceil(std::clamp(end, 0.0, static_cast<double>(dots))));
        Span& span = spans[static_cast<std::size_t>(i)];
        span.First = first;
        span.Weights = weights_.size();
        for (int d = first; d < last; ++d) {
            const double weight = std::min(end, d + 1.0) - std::max(start, static_cast<double>(d));
            if (weight <= 0) continue;
            if (span.Count == 0) span.First = d;
            weights_.push_back(weight);
            coverage[static_cast<std::size_t>(d)] += weight;
            ++span.Count;
        }
    }
    return spans;
}

void AreaReduction::AddRow(int y, const std::uint8_t* rgba) {
    if (y < 0 || static_cast<std::size_t>(y) >= rowSpans_.size() || rgba == nullptr) return;
    const Span& rowSpan = rowSpans_[static_cast<std::size_t>(y)];
    if (rowSpan.Count == 0) return;

    std::fill(line_.begin(), line_.end(), 0.0);
    const double* weights = weights_.data();
    for (int x = firstColumn_; x < endColumn_; ++x) {
        const Span& span = columnSpans_[static_cast<std::size_t>(x)];
        const std::uint8_t* pixel = rgba + 4 * static_cast<std::size_t>(x);
        double red = pixel[0], green = pixel[1], blue = pixel[2];
        if (pixel[3] != 255) {  // transparent pixels show the background
            const double alpha = pixel[3] / 255.0;
            const double under = background_ * (1 - alpha);
            red = red * alpha + under;
            green = green * alpha + under;
            blue = blue * alpha + under;
        }
        double* bin = line_.data() + 3 * static_cast<std::size_t>(span.First);
        const double* w = weights + span.Weights;
        for (int k = 0; k < span.Count; ++k, bin += 3) {
            bin[0] += w[k] * red;
            bin[1] += w[k] * green;
            bin[2] += w[k] * blue;
        }
    }

    const std::size_t lineDots = line_.size() / 3;
    for (int k = 0; k < rowSpan.Count; ++k) {
        const double w = weights[rowSpan.Weights + static_cast<std::size_t>(k)];
        const auto d = static_cast<std::size_t>(rowSpan.First + k);
        for (std::size_t i = 0; i < lineDots; ++i) {
            // A source row fills a display row, or a display column when turned.
            const std::size_t dot = transposed_ ? i * DisplayWidth + d : d * DisplayWidth + i;
            for (std::size_t c = 0; c < 3; ++c) sums_[3 * dot + c] += w * line_[3 * i + c];
        }
    }
}

DotColours AreaReduction::Result() const {
    DotColours colours{};
    for (std::size_t y = 0; y < DisplayHeight; ++y) {
        for (std::size_t x = 0; x < DisplayWidth; ++x) {
            const double covered = std::min(1.0, acrossCoverage_[x] * downCoverage_[y]);
            const std::size_t dot = y * DisplayWidth + x;
            for (std::size_t c = 0; c < 3; ++c)
                colours[3 * dot + c] = std::clamp(sums_[3 * dot + c] + (1 - covered) * background_, 0.0, 255.0);
        }
    }
    return colours;
}

}  // namespace qelt::image
