// The rows of an interlaced picture that a sink wants, held until the last pass has filled them.
#pragma once

#include "image/PictureMemory.h"
#include "image/PictureRows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qelt::image {

class InterlacedRows {
public:
    // Finds the rows `sink` wants (after its Begin) and takes their memory from `share`; false
    // with `error` set when the budget cannot hold them.
    bool Hold(const RowSink& sink, int width, int height, MemoryShare& share, std::string& error);
    // Row y's RGBA pixels, or null when the sink does not want it.
    std::uint8_t* Row(int y);
    // Every held row to `sink`, top to bottom.
    void Deliver(RowSink& sink) const;

private:
    std::size_t rowBytes_ = 0;
    std::vector<int> rows_;  // the wanted rows, ascending
    std::vector<std::uint8_t> pixels_;
};

}  // namespace qelt::image
