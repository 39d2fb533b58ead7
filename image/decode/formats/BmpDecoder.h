// Qt-compatible BMP reading of our own: every header kind, palettes, bit fields, RLE4 and RLE8.
#pragma once

#include "image/decode/FormatDecoder.h"

namespace qelt::image::formats {

class BmpDecoder final : public OneFrameDecoder {
public:
    const char* Name() const override { return "BMP"; }
    bool Claims(const std::uint8_t* head, std::size_t length) const override;

private:
    DecodeOutcome DecodePicture(const PictureFile& file, Orientation turn, RowSink& sink) override;
};

}  // namespace qelt::image::formats
