// A picture reduced to the 128 x 64 dots by area averaging: every source pixel counts, in
// proportion to how much of a dot it covers. Fed one source row at a time, so a decoder can hand
// rows over as it makes them and memory stays the size of one row.
#pragma once

#include "image/prepare/Dots.h"
#include "image/prepare/Preparation.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qelt::image {

// Red, green and blue of every dot, 0..255, row by row from the top left.
using DotColours = std::array<double, 3 * DotCount>;

class AreaReduction {
public:
    // `width` x `height` pixels as they come out of the decoder, placed and turned as `geometry` says.
    AreaReduction(int width, int height, const Geometry& geometry);

    // Source row `y` (0 at the top), width * 4 bytes R, G, B, A with straight alpha.
    void AddRow(int y, const std::uint8_t* rgba);

    // The dots; what no pixel covers (bars, rows never added) is the background.
    DotColours Result() const;

private:
    // The dots along one display axis that one source pixel covers, and how much of each.
    struct Span {
        int First = 0;
        int Count = 0;
        std::size_t Weights = 0;  // into weights_
    };
    std::vector<Span> SpansOf(int size, bool vertical, bool reversed, double origin, double scale,
                              std::vector<double>& coverage);

    bool transposed_;  // source rows run down the display (turned by 90 or 270 degrees)
    double background_;
    std::vector<double> weights_;
    std::vector<Span> columnSpans_;  // per source column
    std::vector<Span> rowSpans_;     // per source row
    std::vector<double> acrossCoverage_;  // per display column, how much of it the picture covers
    std::vector<double> downCoverage_;    // per display row
    int firstColumn_ = 0;  // source columns that reach any dot
    int endColumn_ = 0;
    std::vector<double> line_;  // one source row reduced along its own axis, 3 per dot
    DotColours sums_{};
};

}  // namespace qelt::image
