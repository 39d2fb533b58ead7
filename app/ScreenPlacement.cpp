#include "app/ScreenPlacement.h"

#include <algorithm>
#include <cstdint>

namespace qelt::app {

namespace {

// Edges in 64 bits: a position read from the settings file may lie far beyond any screen.
struct Span {
    std::int64_t Left, Top, Right, Bottom;
};

Span SpanOf(const PixelRect& r) {
    return {r.Left, r.Top, std::int64_t{r.Left} + std::max(r.Width, 0), std::int64_t{r.Top} + std::max(r.Height, 0)};
}

Span Intersection(const Span& a, const Span& b) {
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
}

std::int64_t Width(const Span& s) { return std::max<std::int64_t>(s.Right - s.Left, 0); }
std::int64_t Height(const Span& s) { return std::max<std::int64_t>(s.Bottom - s.Top, 0); }

bool Contains(const Span& outer, const Span& inner) {
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

// Whether the screens together cover `inner`: every cell of the grid their edges cut it into lies in one.
bool Covered(const Span& inner, const std::vector<Span>& screens) {
    std::vector<std::int64_t> xs{inner.Left, inner.Right}, ys{inner.Top, inner.Bottom};
    for (const Span& s : screens) {
        for (std::int64_t x : {s.Left, s.Right})
            if (x > inner.Left && x < inner.Right) xs.push_back(x);
        for (std::int64_t y : {s.Top, s.Bottom})
            if (y > inner.Top && y < inner.Bottom) ys.push_back(y);
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    for (std::size_t i = 0; i + 1 < xs.size(); ++i)
        for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
            if (xs[i] == xs[i + 1] || ys[j] == ys[j + 1]) continue;
            const Span cell{xs[i], ys[j], xs[i + 1], ys[j + 1]};
            if (std::none_of(screens.begin(), screens.end(), [&](const Span& s) { return Contains(s, cell); }))
                return false;
        }
    return true;
}

// The whole title bar on the screens (it may run across two of them) and enough of the window on one.
bool CanBeSeen(const PixelRect& frame, int titleHeight, const std::vector<PixelRect>& areas) {
    const Span window = SpanOf(frame);
    std::vector<Span> screens;
    for (const PixelRect& area : areas) screens.push_back(SpanOf(area));
    // A frame the toolkit does not know yet has no title bar height; its top line stands for it.
    const Span title{window.Left, window.Top, window.Right, window.Top + std::max(titleHeight, 1)};
    if (!Covered(title, screens)) return false;
    return std::any_of(screens.begin(), screens.end(), [&](const Span& screen) {
        const Span inside = Intersection(window, screen);
        return Width(inside) >= std::min<std::int64_t>(VisibleWidthPixels, Width(window)) &&
               Height(inside) >= std::min<std::int64_t>(VisibleHeightPixels, Height(window));
    });
}

// The position on one axis that keeps [start, start + size) inside [low, low + room), moved as little as
// possible; the low edge when it does not fit.
int Clamp(int start, int size, int low, int room) {
    if (size >= room) return low;
    return static_cast<int>(std::clamp<std::int64_t>(start, low, std::int64_t{low} + room - size));
}

}  // namespace

PixelRect VisiblePlacement(const PixelRect& frame, int titleHeight, const std::vector<PixelRect>& areas) {
    if (areas.empty()) return frame;
    if (CanBeSeen(frame, titleHeight, areas)) return frame;

    const PixelRect* target = &areas.front();
    std::int64_t most = 0;
    for (const PixelRect& area : areas) {
        const Span inside = Intersection(SpanOf(frame), SpanOf(area));
        const std::int64_t held = Width(inside) * Height(inside);
        if (held > most) {
            most = held;
            target = &area;
        }
    }
    PixelRect moved = frame;
    moved.Left = Clamp(frame.Left, frame.Width, target->Left, target->Width);
    moved.Top = Clamp(frame.Top, frame.Height, target->Top, target->Height);
    return moved;
}

}  // namespace qelt::app
