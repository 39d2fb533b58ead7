// WebP pictures over libwebp: stills scaled while decoding to what the preview needs,
// animations frame by frame.
#pragma once

#include "image/decode/FormatDecoder.h"

namespace qelt::image {

class WebpDecoder final : public FormatDecoder {
public:
    const char* Name() const override { return "WebP"; }
    bool Claims(const std::uint8_t* head, std::size_t length) const override;
    DecodeOutcome Decode(const PictureFile& file, int frame, Orientation turn, RowSink& sink) override;
};

}  // namespace qelt::image
