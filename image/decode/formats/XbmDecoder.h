// XBM reading of our own: the X bitmap's C source, its size defines and its bytes of bits.
#pragma once

#include "image/decode/FormatDecoder.h"

namespace qelt::image::formats {

class XbmDecoder final : public OneFrameDecoder {
public:
    const char* Name() const override { return "XBM"; }
    bool Claims(const std::uint8_t* head, std::size_t length) const override;

private:
    DecodeOutcome DecodePicture(const PictureFile& file, Orientation turn, RowSink& sink) override;
};

}  // namespace qelt::image::formats
