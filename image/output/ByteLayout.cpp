/*
 * Maps dots to bits and back for the four layouts. Packing and unpacking both find a dot's bit
 * through one placement function, so they mirror each other, and the byte count uses the same
 * rounding as that placement.
 */
#include "image/output/ByteLayout.h"

namespace qelt::image {

namespace {

bool ByPages(ByteLayout layout) { return layout == ByteLayout::PageLsb || layout == ByteLayout::PageMsb; }
bool HighFirst(ByteLayout layout) { return layout == ByteLayout::PageMsb || layout == ByteLayout::RowsMsb; }

struct Place {
    std::size_t Byte;
    unsigned Bit;
};

// The byte and bit of dot (x, y).
Place PlaceOf(int x, int y, DotSize size, ByteLayout layout) {
    const auto ux = static_cast<std::size_t>(x);
    const auto uy = static_cast<std::size_t>(y);
    const auto k = static_cast<unsigned>(ByPages(layout) ? y % 8 : x % 8);
    // With width 12, dot (10, 3) in rows falls in byte 3 * 2 + 1 = 7, k = 2: bit 2, or bit 5 high
    // first. In pages, dot (5, 10) falls in byte 1 * 12 + 5 = 17, again with k = 2.
    const std::size_t byte = ByPages(layout) ? uy / 8 * static_cast<std::size_t>(size.Width) + ux
                                             : uy * ((static_cast<std::size_t>(size.Width) + 7) / 8) + ux / 8;
    return {byte, HighFirst(layout) ? 7 - k : k};
}

}  // namespace

const char* LayoutName(ByteLayout layout) {
    switch (layout) {
        case ByteLayout::PageLsb:
            return "page-lsb";
        case ByteLayout::PageMsb:
            return "page-msb";
        case ByteLayout::RowsMsb:
            return "rows-msb";
        case ByteLayout::RowsLsb:
            // Leaves the switch for the final return, so a value outside the enum also gets a
            // name.
            break;
    }
    return "rows-lsb";
}

std::string LayoutDescription(ByteLayout layout) {
    const std::string bit = HighFirst(layout) ? "bit 7" : "bit 0";
    if (ByPages(layout)) return "pages of 8 rows from the top, a byte per column, " + bit + " the top dot";
    return "rows from the top, each in whole bytes, " + bit + " the leftmost dot";
}

std::size_t ByteCount(DotSize size, ByteLayout layout) {
    const auto width = static_cast<std::size_t>(size.Width);
    const auto height = static_cast<std::size_t>(size.Height);
    // For 12 by 10 dots: 2 pages * 12 = 24 bytes, or 10 rows * 2 = 20.
    return ByPages(layout) ? (height + 7) / 8 * width : height * ((width + 7) / 8);
}

std::vector<std::uint8_t> PackBytes(const Dots& dots, ByteLayout layout) {
    std::vector<std::uint8_t> bytes(ByteCount(dots.Size(), layout), 0);
    for (int y = 0; y < dots.Height(); ++y)
        for (int x = 0; x < dots.Width(); ++x) {
            // The buffer starts zeroed, so skipping clear dots leaves them and the padding bits 0.
            if (dots.At(x, y) == 0) continue;
            const Place p = PlaceOf(x, y, dots.Size(), layout);
            bytes[p.Byte] = static_cast<std::uint8_t>(bytes[p.Byte] | 1u << p.Bit);
        }
    return bytes;
}

Dots UnpackBytes(const std::uint8_t* bytes, DotSize size, ByteLayout layout) {
    Dots dots(size);
    for (int y = 0; y < size.Height; ++y)
        for (int x = 0; x < size.Width; ++x) {
            const Place p = PlaceOf(x, y, size, layout);
            // Masking to one bit makes each dot exactly 0 or 1.
            dots.At(x, y) = static_cast<std::uint8_t>((bytes[p.Byte] >> p.Bit) & 1u);
        }
    return dots;
}

}  // namespace qelt::image
