// A picture held whole in memory, for tests and tools that make pixels themselves; the product's
// decoders hand rows to a RowSink instead.
#pragma once

#include "image/decode/PictureRows.h"

#include <cstdint>

namespace qelt::image {

// width x height pixels, each four bytes R, G, B, A (straight alpha), shown as stored.
class DecodedPicture {
public:
    virtual ~DecodedPicture() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Row y (0 at the top): Width() * 4 bytes.
    virtual const std::uint8_t* Row(int y) const = 0;
};

// Hands the picture's rows to `sink` as a decoder would, the wanted ones only; false when the sink
// then says it is not complete. An empty picture hands over nothing and fails.
bool DeliverRows(const DecodedPicture& picture, RowSink& sink, Orientation turn = {});

}  // namespace qelt::image
