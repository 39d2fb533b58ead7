/*
 * Gathers the scattered pixels of interlaced passes into whole rows, using memory only for rows
 * the sink wants. Hold must come first: it fixes the set of rows and zeroes their bytes, after
 * which Row finds the one a pass's pixels are to be placed in.
 */
#include "image/decode/png/InterlacedRows.h"

#include <algorithm>
#include <cstring>

namespace qelt::image {

bool InterlacedRows::Hold(const RowSink& sink, int height, std::size_t rowBytes, MemoryShare& share,
                          std::string& error) {
    rowBytes_ = rowBytes;
    std::uint64_t wanted = 0;
    for (int y = 0; y < height; ++y)
        if (sink.Wants(y)) ++wanted;
    if (!share.Take(wanted * (rowBytes_ + sizeof(int)), error)) return false;
    rows_.reserve(static_cast<std::size_t>(wanted));
    for (int y = 0; y < height; ++y)
        if (sink.Wants(y)) rows_.push_back(y);
    bytes_.assign(static_cast<std::size_t>(wanted) * rowBytes_, 0);
    return true;
}

std::uint8_t* InterlacedRows::Row(int y) {
    // rows_ is ascending, so a row's index there is also its slot in bytes_: with rows 2, 5 and 9
    // held, row 5 starts at rowBytes_.
    const auto at = std::lower_bound(rows_.begin(), rows_.end(), y);
    if (at == rows_.end() || *at != y) return nullptr;
    return bytes_.data() + static_cast<std::size_t>(at - rows_.begin()) * rowBytes_;
}

void PlacePassPixels(const std::uint8_t* pass, int count, std::uint8_t* row, int first, int shift, int bitsPerPixel) {
    if (bitsPerPixel >= 8) {
        const std::size_t bytes = static_cast<std::size_t>(bitsPerPixel / 8);
        std::uint8_t* to = row + bytes * static_cast<std::size_t>(first);
        const std::size_t step = bytes << shift;
        for (int i = 0; i < count; ++i, pass += bytes, to += step) std::memcpy(to, pass, bytes);
        return;
    }
    const unsigned mask = (1u << bitsPerPixel) - 1;
    for (int i = 0; i < count; ++i) {
        const std::size_t from = static_cast<std::size_t>(i) * static_cast<std::size_t>(bitsPerPixel);
        const std::size_t at = static_cast<std::size_t>(first + (i << shift)) * static_cast<std::size_t>(bitsPerPixel);
        const unsigned v = (pass[from / 8] >> (8 - bitsPerPixel - from % 8)) & mask;
        // ORed in, since other passes' pixels share the byte. At 1 bit, first 4 and shift 3, pixel
        // 1 comes from bit 6 of pass byte 0 and lands in column 12, bit 3 of row byte 1.
        row[at / 8] = static_cast<std::uint8_t>(row[at / 8] | v << (8 - bitsPerPixel - at % 8));
    }
}

}  // namespace qelt::image
