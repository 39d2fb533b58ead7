/*
 * Keeps memory only for the rows a sink wants and finds each by its place in their sorted list.
 */
#include "image/png/InterlacedRows.h"

#include <algorithm>

namespace qelt::image {

bool InterlacedRows::Hold(const RowSink& sink, int height, std::size_t rowBytes, MemoryShare& share, std::string& error) {
    rowBytes_ = rowBytes;
    std::uint64_t wanted = 0;
    for (int y = 0; y < height; ++y)
        if (sink.Wants(y)) ++wanted;
    // Charged before the rows are allocated: 10 rows of 400 bytes with a 4-byte int take 10 * 404
    // = 4040.
    if (!share.Take(wanted * (rowBytes_ + sizeof(int)), error)) return false;
    rows_.reserve(static_cast<std::size_t>(wanted));
    for (int y = 0; y < height; ++y)
        if (sink.Wants(y)) rows_.push_back(y);
    bytes_.assign(static_cast<std::size_t>(wanted) * rowBytes_, 0);
    return true;
}

std::uint8_t* InterlacedRows::Row(int y) {
    // With rows 2, 5 and 8 held, row 8 is slot 2.
    const auto at = std::lower_bound(rows_.begin(), rows_.end(), y);
    if (at == rows_.end() || *at != y) return nullptr;
    return bytes_.data() + static_cast<std::size_t>(at - rows_.begin()) * rowBytes_;
}

}  // namespace qelt::image
