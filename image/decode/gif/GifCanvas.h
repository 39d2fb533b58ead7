// The rows of a GIF's logical screen that are kept while frames are laid over one another.
#pragma once

#include "image/decode/PictureMemory.h"
#include "image/decode/gif/GifColours.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qelt::image::gif {

// A rectangle of the screen, both ends included.
struct ScreenRect {
    int Left = 0;
    int Top = 0;
    int Right = -1;
    int Bottom = -1;
};

// Only the rows asked for are held (a frame's pixels elsewhere are decoded and dropped), each
// screen-wide; rows not held read as the colour the whole screen was last filled with.
class GifCanvas {
public:
    // `keep[y]` says which of the screen's rows to hold; their memory comes from `share`.
    bool Allocate(int width, const std::vector<bool>& keep, MemoryShare& share, std::string& error);
    int Width() const { return width_; }
    bool Holds(int y) const {
        return y >= 0 && y < static_cast<int>(slot_.size()) && slot_[static_cast<std::size_t>(y)] >= 0;
    }
    // Whether any row from `top` to `bottom` is held.
    bool HoldsAnyOf(int top, int bottom) const;
    Pixel* Row(int y) { return &pixels_[static_cast<std::size_t>(slot_[static_cast<std::size_t>(y)]) * width_]; }

    void Fill(Pixel colour);
    Pixel Background() const { return fill_; }
    void FillRect(const ScreenRect& rect, Pixel colour);
    // Keeps the rectangle's held pixels, to be put back by Restore.
    bool Save(const ScreenRect& rect, MemoryShare& share, std::string& error);
    void Restore(const ScreenRect& rect);

private:
    int width_ = 0;
    std::vector<int> slot_;  // per screen row, its place in pixels_, or -1
    std::vector<Pixel> pixels_;
    std::vector<Pixel> saved_;  // the held rows as Save found them
    Pixel fill_ = 0;
};

}  // namespace qelt::image::gif
