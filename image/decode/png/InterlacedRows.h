// The rows of an interlaced picture that a sink wants, held until the last pass has filled them,
// and how a pass's pixels are put in their rows.
#pragma once

#include "image/decode/PictureMemory.h"
#include "image/decode/PictureRows.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qelt::image {

class InterlacedRows {
public:
    // Finds the rows `sink` wants (after its Begin) and takes `rowBytes` for each from `share`;
    // false with `error` set when the budget cannot hold them.
    bool Hold(const RowSink& sink, int height, std::size_t rowBytes, MemoryShare& share, std::string& error);
    // Row y's bytes, or null when the sink does not want it.
    std::uint8_t* Row(int y);
    // take(y, bytes) for every held row, top to bottom.
    template <typename Take>
    void Deliver(Take&& take) const {
        for (std::size_t i = 0; i < rows_.size(); ++i) take(rows_[i], bytes_.data() + i * rowBytes_);
    }

private:
    std::size_t rowBytes_ = 0;
    std::vector<int> rows_;  // the wanted rows, ascending
    std::vector<std::uint8_t> bytes_;
};

// The `count` pixels of an Adam7 pass's stored row into the stored row they belong to, pixels of
// `bitsPerPixel` bits: the first at column `first`, each 1 << `shift` columns after the one before.
// `row` starts zeroed and gets each of its pixels from exactly one pass.
void PlacePassPixels(const std::uint8_t* pass, int count, std::uint8_t* row, int first, int shift, int bitsPerPixel);

}  // namespace qelt::image
