#include "image/prepare/PreparePicture.h"

#include "image/preview/Digitizer.h"
#include "image/prepare/Dithering.h"
#include "image/prepare/ToneLevels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace qelt::image {

namespace {

constexpr DotSize NoDots{0, 0};

// `grid`, made of `size` the first time: a grid a frame keeps is made at its end, not held through
// its decode. The first frame makes every dot.
template <typename T>
DotGrid<T>& Sized(DotGrid<T>& grid, DotSize size) {
    if (grid.Size() != size) grid = DotGrid<T>(size);
    return grid;
}

// The dots of `area` by the window's rule on their colours.
void ByColourRule(const DotColours& colours, bool inverse, const DotArea& area, Dots& dots) {
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x) {
            const auto part = [&](std::size_t c) {
                return static_cast<std::uint8_t>(std::lround(colours.At(x, y)[c]));
            };
            const Colour colour = Rgb(part(0), part(1), part(2));
            dots.At(x, y) = (inverse ? colour > Threshold : colour < Threshold) ? 1 : 0;
        }
}

// `coverage`: how much of each dot the picture covers, so that Otsu's level is the picture's own.
// A dither works in `work`.
Dots ByTone(const Levels& levels, const DotGrid<double>& coverage, const Tone& tone, Levels& work) {
    switch (tone.Method) {
        case Dither::FloydSteinberg:
            work = levels;
            return FloydSteinberg(work);
        case Dither::Atkinson:
            work = levels;
            return Atkinson(work);
        case Dither::Bayer:
            return Bayer(levels);
        case Dither::None:
            break;
    }
    if (tone.AutoThreshold) return Below(levels, OtsuLevel(levels, coverage) + 0.5);  // the dark class, levels rounded
    return Below(levels, tone.Threshold.value_or(128));
}

// A corner of the unit square, and where a turn or a placement's rotation and flips take it.
struct Point {
    int U, V;
    bool operator==(const Point&) const = default;
};

Point Apply(Orientation turn, Point p) {
    const int u = turn.FlipColumns ? 1 - p.U : p.U;
    const int v = turn.FlipRows ? 1 - p.V : p.V;
    return turn.Transposed ? Point{v, u} : Point{u, v};
}

Point Apply(const Geometry& g, Point p) {
    Point q = p;
    if (g.Rotate == 90) q = {1 - p.V, p.U};  // clockwise
    if (g.Rotate == 180) q = {1 - p.U, 1 - p.V};
    if (g.Rotate == 270) q = {p.V, 1 - p.U};
    if (g.FlipH) q.U = 1 - q.U;
    if (g.FlipV) q.V = 1 - q.V;
    return q;
}

}  // namespace

Geometry TurnedGeometry(const Geometry& geometry, Orientation turn) {
    // Three corners fix a turn of the square; of the eight rotations with or without a mirror,
    // the one that moves them as both turns together do.
    constexpr std::array<Point, 3> Corners{Point{0, 0}, Point{1, 0}, Point{0, 1}};
    Geometry turned = geometry;
    for (const int rotate : {0, 90, 180, 270}) {
        for (const bool flip : {false, true}) {
            turned.Rotate = rotate;
            turned.FlipH = flip;
            turned.FlipV = false;
            bool same = true;
            for (const Point p : Corners) same = same && Apply(turned, p) == Apply(geometry, Apply(turn, p));
            if (same) return turned;
        }
    }
    return geometry;  // not reached: the eight cover every turn
}

PreparedDots::PreparedDots(const Preparation& preparation, bool inverse)
    : preparation_(preparation), inverse_(inverse), colours_(NoDots), ruled_(NoDots), levels_(NoDots), work_(NoDots) {}

PixelSize PreparedDots::LeastSize(const RowLayout& full) const {
    return LeastSizeForDots(full.Width, full.Height, TurnedGeometry(preparation_.Shape, full.Turn));
}

void PreparedDots::Begin(const RowLayout& layout) {
    layout_ = layout;
    taken_ = 0;
    firstWanted_ = 0;
    endWanted_ = layout.Height;
    stale_ = WholeArea(preparation_.Shape.Size);
    resultTaken_ = false;
    reduction_.reset();
    if (layout.Width <= 0 || layout.Height <= 0) return;
    reduction_.emplace(layout.Width, layout.Height, TurnedGeometry(preparation_.Shape, layout.Turn));
}

void PreparedDots::BeginChanged(const RowLayout& layout, const PixelArea& changed) {
    const bool same = layout.Width == layout_.Width && layout.Height == layout_.Height && layout.Turn == layout_.Turn;
    if (!reduction_ || !same || !Complete()) {
        Begin(layout);
        return;
    }
    // The dots the frame before changed are still to be made, if it was never asked for.
    if (!resultTaken_) stale_ = Joined(stale_, reduction_->AddedTo());
    resultTaken_ = false;
    std::tie(firstWanted_, endWanted_) = reduction_->Forget(changed.Left, changed.Top, changed.Right, changed.Bottom);
    taken_ = 0;
}

bool PreparedDots::Wants(int y) const { return reduction_ && y >= firstWanted_ && y < endWanted_; }

void PreparedDots::Take(int y, const std::uint8_t* rgba) {
    if (!Wants(y) || rgba == nullptr) return;
    reduction_->AddRow(y, rgba);
    ++taken_;
}

bool PreparedDots::Complete() const { return reduction_ && taken_ == endWanted_ - firstWanted_; }

Dots PreparedDots::Result() {
    if (!reduction_) return Dots(preparation_.Shape.Size);
    // Only the dots the rows changed are made again; the others keep what the frame before made.
    const DotArea area = Joined(reduction_->AddedTo(), stale_);
    const DotSize size = preparation_.Shape.Size;
    reduction_->Result(Sized(colours_, size), area);
    stale_ = {};
    resultTaken_ = true;
    if (!preparation_.Levels.Given()) {
        ByColourRule(colours_, inverse_, area, Sized(ruled_, size));
        return ruled_;
    }
    MakeLevels(colours_, preparation_.Levels, area, Sized(levels_, size));
    Dots dots = ByTone(levels_, reduction_->Coverage(), preparation_.Levels, work_);
    if (inverse_)
        for (std::uint8_t& dot : dots.Values()) dot ^= 1;
    return dots;
}

Dots PreparePicture(const DecodedPicture& picture, const Preparation& preparation, bool inverse) {
    PreparedDots prepared(preparation, inverse);
    DeliverRows(picture, prepared);
    return prepared.Result();
}

}  // namespace qelt::image
