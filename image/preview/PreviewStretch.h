// A row sink that draws a picture stretched into a rectangle of the preview as its rows arrive.
#pragma once

#include "image/decode/PictureRows.h"
#include "image/preview/Preview.h"

#include <cstdint>
#include <vector>

namespace qelt::image {

// Nearest neighbour over (x, y, width, height) in user units, alpha blended over what the preview
// holds: each raster pixel shows the source pixel whose area holds its centre. Only the rows that
// some raster pixel samples are wanted, so a large picture costs the preview's size, not its own.
class PreviewStretch final : public RowSink {
public:
    PreviewStretch(Preview& preview, double x, double y, double width, double height);

    void Begin(const RowLayout& layout) override;
    bool Wants(int y) const override;
    void Take(int y, const std::uint8_t* rgba) override;
    bool Complete() const override;

private:
    // Where delivered row y falls among the sampled shown lines; -1 when none samples it.
    std::int64_t SampledLineOf(int y) const;

    Preview& preview_;
    double x_, y_, width_, height_;
    RowLayout layout_;
    bool begun_ = false;
    std::int64_t firstColumn_ = 0;  // first visible raster column and row
    std::int64_t firstRow_ = 0;
    std::vector<int> columns_;  // per visible raster column, the shown column it samples
    std::vector<int> rows_;     // per visible raster row, the shown row
    std::vector<int> lines_;    // the distinct shown lines that delivered rows carry and pixels sample
    std::vector<char> taken_;   // per entry of lines_
    std::size_t takenCount_ = 0;
};

}  // namespace qelt::image
