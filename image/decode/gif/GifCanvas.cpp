#include "image/decode/gif/GifCanvas.h"

#include <algorithm>
#include <cstring>

namespace qelt::image::gif {

bool GifCanvas::Allocate(int width, const std::vector<bool>& keep, MemoryShare& share, std::string& error) {
    width_ = width;
    const auto held = static_cast<std::uint64_t>(std::count(keep.begin(), keep.end(), true));
    if (!share.Take(keep.size() * sizeof(int) + held * static_cast<std::uint64_t>(width) * sizeof(Pixel), error))
        return false;
    slot_.assign(keep.size(), -1);
    int next = 0;
    for (std::size_t y = 0; y < keep.size(); ++y)
        if (keep[y]) slot_[y] = next++;
    pixels_.assign(static_cast<std::size_t>(held) * static_cast<std::size_t>(width), 0);
    return true;
}

bool GifCanvas::HoldsAnyOf(int top, int bottom) const {
    for (int y = std::max(0, top); y <= bottom && y < static_cast<int>(slot_.size()); ++y)
        if (slot_[static_cast<std::size_t>(y)] >= 0) return true;
    return false;
}

void GifCanvas::Fill(Pixel colour) {
    fill_ = colour;
    std::fill(pixels_.begin(), pixels_.end(), colour);
}

void GifCanvas::FillRect(const ScreenRect& rect, Pixel colour) {
    for (int y = rect.Top; y <= rect.Bottom; ++y) {
        if (!Holds(y)) continue;
        Pixel* row = Row(y);
        std::fill(row + rect.Left, row + rect.Right + 1, colour);
    }
}

bool GifCanvas::Save(const ScreenRect& rect, MemoryShare& share, std::string& error) {
    if (saved_.empty() && !pixels_.empty()) {
        if (!share.Take(pixels_.size() * sizeof(Pixel), error)) return false;
        saved_.resize(pixels_.size());
    }
    for (int y = rect.Top; y <= rect.Bottom; ++y) {
        if (!Holds(y)) continue;
        const std::size_t at = static_cast<std::size_t>(slot_[static_cast<std::size_t>(y)]) * width_;
        std::copy(pixels_.begin() + static_cast<std::ptrdiff_t>(at + rect.Left),
                  pixels_.begin() + static_cast<std::ptrdiff_t>(at + rect.Right + 1),
                  saved_.begin() + static_cast<std::ptrdiff_t>(at + rect.Left));
    }
    return true;
}

void GifCanvas::Restore(const ScreenRect& rect) {
    if (saved_.empty()) return;
    for (int y = rect.Top; y <= rect.Bottom; ++y) {
        if (!Holds(y)) continue;
        const std::size_t at = static_cast<std::size_t>(slot_[static_cast<std::size_t>(y)]) * width_;
        std::copy(saved_.begin() + static_cast<std::ptrdiff_t>(at + rect.Left),
                  saved_.begin() + static_cast<std::ptrdiff_t>(at + rect.Right + 1),
                  pixels_.begin() + static_cast<std::ptrdiff_t>(at + rect.Left));
    }
}

}  // namespace qelt::image::gif
