/*
 * Keeps the held parts of the screen's rows end to end in one pixel array, with an offset per row.
 * Allocate fixes that layout, and filling, saving and restoring then turn a rectangle into index
 * ranges through Covered, row by row. The saved copy has the same layout, so one range serves both
 * arrays.
 */
#include "image/decode/gif/GifCanvas.h"

#include <algorithm>
#include <cstring>

namespace qelt::image::gif {

bool GifCanvas::Allocate(int width, const std::vector<RowSpan>& keep, MemoryShare& share, std::string& error) {
    width_ = width;
    std::uint64_t held = 0;
    for (const RowSpan& span : keep) held += static_cast<std::uint64_t>(span.Width());
    // Memory is claimed before any vector grows; on refusal the spans stay as they were.
    if (!share.Take(keep.size() * (sizeof(RowSpan) + sizeof(std::size_t)) + held * sizeof(Pixel), error)) return false;
    spans_ = keep;
    offsets_.assign(keep.size(), 0);
    std::size_t next = 0;
    for (std::size_t y = 0; y < keep.size(); ++y) {
        // Widths 3, 0, 2 give offsets 0, 3, 3 and five pixels: an empty row shares its successor's
        // offset, so Holds must be asked before Row.
        offsets_[y] = next;
        next += static_cast<std::size_t>(keep[y].Width());
    }
    pixels_.assign(next, 0);
    return true;
}

bool GifCanvas::HoldsAnyOf(int top, int bottom) const {
    for (int y = std::max(0, top); y <= bottom && y < static_cast<int>(spans_.size()); ++y)
        if (Holds(y)) return true;
    return false;
}

void GifCanvas::CopyHeld(int y, Pixel* out, Pixel mask) const {
    if (!Holds(y)) return;
    const RowSpan span = Span(y);
    const Pixel* held = pixels_.data() + offsets_[static_cast<std::size_t>(y)];
    for (int x = span.Left; x <= span.Right; ++x) out[x] = *held++ | mask;
}

std::pair<std::size_t, std::size_t> GifCanvas::Covered(int y, const ScreenRect& rect) const {
    if (!Holds(y)) return {0, 0};
    const RowSpan span = Span(y);
    const int left = std::max(rect.Left, span.Left), right = std::min(rect.Right, span.Right);
    if (left > right) return {0, 0};
    // May wrap below zero, harmlessly as unsigned: offset 0 with span left 5 and left 7 still ends
    // at index 2.
    const std::size_t at = offsets_[static_cast<std::size_t>(y)] - static_cast<std::size_t>(span.Left);
    return {at + static_cast<std::size_t>(left), at + static_cast<std::size_t>(right) + 1};
}

void GifCanvas::Fill(Pixel colour) {
    fill_ = colour;
    std::fill(pixels_.begin(), pixels_.end(), colour);
}

// The fill colour stays unchanged, so pixels not held still read as the last whole Fill.
void GifCanvas::FillRect(const ScreenRect& rect, Pixel colour) {
    for (int y = rect.Top; y <= rect.Bottom; ++y) {
        const auto [first, end] = Covered(y, rect);
        std::fill(pixels_.begin() + static_cast<std::ptrdiff_t>(first),
                  pixels_.begin() + static_cast<std::ptrdiff_t>(end), colour);
    }
}

bool GifCanvas::Save(const ScreenRect& rect, MemoryShare& share, std::string& error) {
    // Claimed once, at the first Save; later ones overwrite only their rectangle's pixels.
    if (saved_.empty() && !pixels_.empty()) {
        if (!share.Take(pixels_.size() * sizeof(Pixel), error)) return false;
        saved_.resize(pixels_.size());
    }
    for (int y = rect.Top; y <= rect.Bottom; ++y) {
        const auto [first, end] = Covered(y, rect);
        std::copy(pixels_.begin() + static_cast<std::ptrdiff_t>(first),
                  pixels_.begin() + static_cast<std::ptrdiff_t>(end),
                  saved_.begin() + static_cast<std::ptrdiff_t>(first));
    }
    return true;
}

// Expects the rectangle last saved: elsewhere the copy holds older pixels or zeros.
void GifCanvas::Restore(const ScreenRect& rect) {
    if (saved_.empty()) return;
    for (int y = rect.Top; y <= rect.Bottom; ++y) {
        const auto [first, end] = Covered(y, rect);
        std::copy(saved_.begin() + static_cast<std::ptrdiff_t>(first),
                  saved_.begin() + static_cast<std::ptrdiff_t>(end),
                  pixels_.begin() + static_cast<std::ptrdiff_t>(first));
    }
}

}  // namespace qelt::image::gif
