// PNM reading of our own: plain and raw PBM, PGM and PPM (P1 to P6), any maximum value, 16-bit samples.
#pragma once

#include "image/decode/FormatDecoder.h"

namespace qelt::image::formats {

class PnmDecoder final : public OneFrameDecoder {
public:
    const char* Name() const override { return "PNM (PBM, PGM, PPM)"; }
    bool Claims(const std::uint8_t* head, std::size_t length) const override;

private:
    DecodeOutcome DecodePicture(const PictureFile& file, Orientation turn, RowSink& sink) override;
};

// A colour sample of up to `maxValue` as 8 bits, as Qt scales it: through 16 bits, then rounded to 8.
std::uint8_t PnmSample(std::uint32_t value, std::uint32_t maxValue);
// A grey sample as Qt scales it: straight to 8 bits, rounded down.
std::uint8_t PnmGreySample(std::uint32_t value, std::uint32_t maxValue);

}  // namespace qelt::image::formats
