// TIFF pictures over libtiff: every page a frame, rows read as strips or bands of tiles.
#pragma once

#include "image/decode/FormatDecoder.h"

namespace qelt::image {

class TiffDecoder final : public FormatDecoder {
public:
    const char* Name() const override { return "TIFF"; }
    bool Claims(const std::uint8_t* head, std::size_t length) const override;
    DecodeOutcome Decode(const PictureFile& file, int frame, Orientation turn, RowSink& sink) override;
};

}  // namespace qelt::image
