// Picture decoding through Qt's image readers, with the tool's own size limits.
#pragma once

#include "image/decode/PictureDecoder.h"
#include "image/decode/PictureLimits.h"

#include <cstdint>

namespace qelt::image {

class QtPictureDecoder final : public PictureDecoder {
public:
    // Pictures beyond this many pixels are refused before any pixel is decoded.
    static constexpr std::int64_t MaxPixels = MaxPicturePixels;

    // The picture the way it is shown (EXIF turn applied). A large JPEG comes back decoded at 1/2,
    // 1/4 or 1/8 of its size, still at least twice the preview's pixels each way; all else whole.
    DecodeOutcome Decode(const std::string& path, int frame, RowSink& sink) override;
};

}  // namespace qelt::image
