// The dots of a page image one by one (the display's 128 x 64, or any size up to 1024 a side), and
// the display's page image they pack into.
#pragma once

#include "image/preview/DisplayImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qelt::image {

constexpr int DotCount = protocol::DisplayWidth * protocol::DisplayHeight;
constexpr int MaxDotSide = 1024;  // the largest page image made, a side

// The size of a page image in dots.
struct DotSize {
    int Width = protocol::DisplayWidth;
    int Height = protocol::DisplayHeight;
    bool operator==(const DotSize&) const = default;
    std::size_t Count() const { return static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height); }
};

// Dots [Left, Right) of rows [Top, Bottom).
struct DotArea {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool Empty() const { return Left >= Right || Top >= Bottom; }
    bool operator==(const DotArea&) const = default;
};

inline DotArea WholeArea(DotSize size) { return {0, 0, size.Width, size.Height}; }
// The least area that holds both.
DotArea Joined(const DotArea& a, const DotArea& b);

// One value per dot, row by row from the top left.
template <typename T>
class DotGrid {
public:
    DotGrid() : DotGrid(DotSize{}) {}
    explicit DotGrid(DotSize size, T value = T{}) : size_(size), values_(size.Count(), value) {}

    DotSize Size() const { return size_; }
    int Width() const { return size_.Width; }
    int Height() const { return size_.Height; }
    std::size_t Count() const { return values_.size(); }
    T& operator[](std::size_t i) { return values_[i]; }
    const T& operator[](std::size_t i) const { return values_[i]; }
    T& At(int x, int y) {
        return values_[static_cast<std::size_t>(y) * static_cast<std::size_t>(size_.Width) +
                       static_cast<std::size_t>(x)];
    }
    const T& At(int x, int y) const {
        return values_[static_cast<std::size_t>(y) * static_cast<std::size_t>(size_.Width) +
                       static_cast<std::size_t>(x)];
    }
    // Every value in order, to walk them all.
    std::vector<T>& Values() { return values_; }
    const std::vector<T>& Values() const { return values_; }
    bool operator==(const DotGrid&) const = default;

private:
    DotSize size_;
    std::vector<T> values_;
};

// 1 is a dot that is on (dark on the glass).
using Dots = DotGrid<std::uint8_t>;

inline std::uint8_t& DotAt(Dots& dots, int x, int y) { return dots.At(x, y); }
inline std::uint8_t DotAt(const Dots& dots, int x, int y) { return dots.At(x, y); }

// Dots of any size as the display packs them: pages of 8 rows from the top (the last one padded),
// a byte per column, bit k the page's row k. PageBytes(size) bytes at `pages`.
std::size_t PageBytes(DotSize size);
void PackPages(const Dots& dots, std::uint8_t* pages);
Dots UnpackPages(const std::uint8_t* pages, DotSize size);

// The display's 128 x 64 dots into DisplayBuffer(1..1024): byte 1 + 128 * page + column, bit k the
// dot at row 8 * page + k.
void PackDots(const Dots& dots, DisplayBuffer& buffer);
Dots UnpackDots(const DisplayBuffer& buffer);

}  // namespace qelt::image
