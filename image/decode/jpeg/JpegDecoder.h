// The JPEG decoder over libjpeg: baseline and progressive, grey, colour and Adobe CMYK.
#pragma once

#include "image/decode/FormatDecoder.h"
#include "image/decode/jpeg/JpegPlan.h"

namespace qelt::image {

// Large pictures are decoded at 1/2, 1/4 or 1/8 of their size (see JpegPlan.h); rows the sink
// does not want are passed over without their IDCT and colour conversion.
class JpegDecoder final : public OneFrameDecoder {
public:
    const char* Name() const override { return "JPEG"; }
    bool Claims(const std::uint8_t* head, std::size_t length) const override;

private:
    DecodeOutcome DecodePicture(const PictureFile& file, Orientation turn, RowSink& sink) override;
};

// The decode with the reduction and IDCT given instead of chosen by the size: for measuring the
// paths against each other.
DecodeOutcome DecodeJpegAs(const PictureFile& file, Orientation turn, const JpegPlan& plan, RowSink& sink);

}  // namespace qelt::image
