/*
 * Packs dots into the display's page bytes and back. PackPages and UnpackPages walk pages, then
 * columns, then bits in the same order, so one undoes the other for dots of 0 and 1. PackDots and
 * UnpackDots apply them past the buffer's byte 0, which they leave alone.
 */
#include "image/prepare/Dots.h"

#include <algorithm>

namespace qelt::image {

DotArea Joined(const DotArea& a, const DotArea& b) {
    // An empty area must not take part in the min and max: a default one would pull Left and Top
    // to 0.
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

std::size_t PageBytes(DotSize size) {
    // Rows round up to whole pages: 20 rows take 3.
    return (static_cast<std::size_t>(size.Height) + 7) / 8 * static_cast<std::size_t>(size.Width);
}

void PackPages(const Dots& dots, std::uint8_t* pages) {
    for (int top = 0; top < dots.Height(); top += 8) {
        const int rows = std::min(8, dots.Height() - top);
        for (int x = 0; x < dots.Width(); ++x) {
            unsigned value = 0;
            for (int k = 0; k < rows; ++k)
                if (dots.At(x, top + k) != 0) value |= 1u << k;
            *pages++ = static_cast<std::uint8_t>(value);
        }
    }
}

Dots UnpackPages(const std::uint8_t* pages, DotSize size) {
    Dots dots(size);
    for (int top = 0; top < size.Height; top += 8) {
        const int rows = std::min(8, size.Height - top);
        for (int x = 0; x < size.Width; ++x) {
            const unsigned value = *pages++;
            for (int k = 0; k < rows; ++k) dots.At(x, top + k) = static_cast<std::uint8_t>((value >> k) & 1u);
        }
    }
    return dots;
}

void PackDots(const Dots& dots, DisplayBuffer& buffer) { PackPages(dots, buffer.data() + 1); }

Dots UnpackDots(const DisplayBuffer& buffer) { return UnpackPages(buffer.data() + 1, DotSize{}); }

}  // namespace qelt::image
