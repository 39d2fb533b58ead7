#include "image/png/InterlacedRows.h"

#include <algorithm>

namespace qelt::image {

bool InterlacedRows::Hold(const RowSink& sink, int width, int height, MemoryShare& share, std::string& error) {
    rowBytes_ = static_cast<std::size_t>(width) * 4;
    std::uint64_t wanted = 0;
    for (int y = 0; y < height; ++y)
        if (sink.Wants(y)) ++wanted;
    if (!share.Take(wanted * (rowBytes_ + sizeof(int)), error)) return false;
    rows_.reserve(static_cast<std::size_t>(wanted));
    for (int y = 0; y < height; ++y)
        if (sink.Wants(y)) rows_.push_back(y);
    pixels_.assign(static_cast<std::size_t>(wanted) * rowBytes_, 0);
    return true;
}

std::uint8_t* InterlacedRows::Row(int y) {
    const auto at = std::lower_bound(rows_.begin(), rows_.end(), y);
    if (at == rows_.end() || *at != y) return nullptr;
    return pixels_.data() + static_cast<std::size_t>(at - rows_.begin()) * rowBytes_;
}

void InterlacedRows::Deliver(RowSink& sink) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) sink.Take(rows_[i], pixels_.data() + i * rowBytes_);
}

}  // namespace qelt::image
