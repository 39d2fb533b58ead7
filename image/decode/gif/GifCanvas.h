// The rows of a GIF's logical screen that are kept while frames are laid over one another.
#pragma once

#include "image/decode/PictureMemory.h"
#include "image/decode/gif/GifColours.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qelt::image::gif {

// A rectangle of the screen, both ends included.
struct ScreenRect {
    int Left = 0;
    int Top = 0;
    int Right = -1;
    int Bottom = -1;
};

// A part of a screen row, both ends included; empty when Left > Right.
struct RowSpan {
    int Left = 0;
    int Right = -1;
    bool Empty() const { return Left > Right; }
    int Width() const { return Empty() ? 0 : Right - Left + 1; }
};

// Only the rows asked for are held (a frame's pixels elsewhere are decoded and dropped), each the
// part of the row it is asked for; what is not held reads as the colour the whole screen was last
// filled with.
class GifCanvas {
public:
    // `keep[y]` says which part of each of the screen's rows to hold; their memory comes from `share`.
    bool Allocate(int width, const std::vector<RowSpan>& keep, MemoryShare& share, std::string& error);
    int Width() const { return width_; }
    bool Holds(int y) const {
        return y >= 0 && y < static_cast<int>(spans_.size()) && !spans_[static_cast<std::size_t>(y)].Empty();
    }
    // Whether any row from `top` to `bottom` is held.
    bool HoldsAnyOf(int top, int bottom) const;
    // What is held of row y, and its pixels from the span's left end.
    RowSpan Span(int y) const { return spans_[static_cast<std::size_t>(y)]; }
    Pixel* Row(int y) { return &pixels_[offsets_[static_cast<std::size_t>(y)]]; }
    // The held part of row y into `out` (a whole row), each pixel or'ed with `mask` (an alpha to make
    // it opaque); the rest of the row is the colour of the last fill, left for the caller to put.
    void CopyHeld(int y, Pixel* out, Pixel mask) const;

    void Fill(Pixel colour);
    Pixel Background() const { return fill_; }
    void FillRect(const ScreenRect& rect, Pixel colour);
    // Keeps the rectangle's held pixels, to be put back by Restore.
    bool Save(const ScreenRect& rect, MemoryShare& share, std::string& error);
    void Restore(const ScreenRect& rect);

private:
    // The held pixels of row y that `rect` covers: [first, end) of pixels_, empty when none.
    std::pair<std::size_t, std::size_t> Covered(int y, const ScreenRect& rect) const;

    int width_ = 0;
    std::vector<RowSpan> spans_;        // per screen row, what is held of it
    std::vector<std::size_t> offsets_;  // per screen row, where its held pixels begin in pixels_
    std::vector<Pixel> pixels_;
    std::vector<Pixel> saved_;  // the held rows as Save found them
    Pixel fill_ = 0;
};

}  // namespace qelt::image::gif
