// A picture reduced to its dots (the display's 128 x 64 or another size) by area averaging: every source pixel counts, in
// proportion to how much of a dot it covers. Fed one source row at a time, so a decoder can hand
// rows over as it makes them; what it keeps grows with the dots, never with the picture.
#pragma once

#include "image/decode/PictureLimits.h"
#include "image/prepare/Dots.h"
#include "image/prepare/Preparation.h"

#include <array>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

namespace qelt::image {

// Red, green and blue of every dot, 0..255.
using DotColours = DotGrid<std::array<double, 3>>;

// The least size a `width` x `height` picture (as it comes out of the decoder), placed and turned as
// `geometry` says, may be shrunk to while it is decoded and still give every dot it reaches two
// pixels each way; more than its own size where it is placed pixel for pixel.
PixelSize LeastSizeForDots(int width, int height, const Geometry& geometry);

class AreaReduction {
public:
    // `width` x `height` pixels as they come out of the decoder, placed and turned as `geometry` says.
    AreaReduction(int width, int height, const Geometry& geometry);

    // Source row `y` (0 at the top), width * 4 bytes R, G, B, A with straight alpha.
    void AddRow(int y, const std::uint8_t* rgba);

    // Source columns [left, right) of rows [top, bottom) will change: the dots they reach are
    // cleared, and the source rows that fill those dots are returned as [first, end), to be added
    // again; the other dots keep what they hold, and the rows added again add to the cleared dots
    // alone. What the cleared dots add up to is then what a reduction of the changed picture from
    // nothing gives, to the bit.
    std::pair<int, int> Forget(int left, int top, int right, int bottom);

    // The dots that rows add to: all of them, or after Forget the ones it cleared.
    DotArea AddedTo() const;
    // The dots into `colours`, of the dots' size: those rows add to and those of `stale` made again,
    // the others left as they are; what no pixel covers (bars, rows never added) is the background.
    void Result(DotColours& colours, const DotArea& stale) const;
    // How much of each dot the picture covers, 0 (a bar) to 1.
    const DotGrid<double>& Coverage() const { return coverage_; }

    // Where along one axis a run of source pixels lands: each of [First, End) gives `Weight` of
    // its value to dot `Dot`. A pixel split between two dots is two runs of one pixel.
    struct Run {
        int First = 0;
        int End = 0;
        int Dot = 0;
        double Weight = 0;
    };

private:
    void FlushPending();
    // A narrow picture's pending columns into `line`.
    void AddColumns(std::vector<double>& line) const;
    // A reduced row, times the run's weight, into the dots of the run's display row.
    void AddLine(const Run& run, const std::vector<double>& line, DotColours& sums) const;

    DotSize size_;
    bool transposed_;              // source rows run down the display (turned by 90 or 270 degrees)
    int background_;               // 0 or 255
    std::vector<Run> columnRuns_;  // in source order; at most a few per dot of the axis
    std::vector<Run> rowRuns_;
    std::vector<double> line_;     // source rows reduced along their own axis, 3 per dot
    int pending_ = -1;             // the row run whose rows line_ (or columns_) holds, -1 for none
    std::vector<double> columns_;  // a narrow picture's pending rows per source column, 3 each
    DotColours sums_;
    DotGrid<double> coverage_;  // how much of each dot the picture covers
    // The dots that rows add to: all of them, or after Forget the cleared ones; along the row
    // runs' axis, and along the column runs'.
    int firstAdded_ = 0;
    int lastAdded_ = INT_MAX;
    int firstAcross_ = 0;
    int lastAcross_ = INT_MAX;
};

}  // namespace qelt::image
