// WebP pictures over libwebp: stills scaled while decoding to what the preview needs,
// animations composed on one canvas.
#pragma once

#include "image/decode/FormatDecoder.h"

#include <cstring>

namespace qelt::image {

// A RIFF file of WEBP data: what WebpDecoder claims, known without libwebp.
inline bool IsWebpHead(const std::uint8_t* head, std::size_t length) {
    return length >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0;
}

class WebpDecoder final : public FormatDecoder {
public:
    const char* Name() const override { return "WebP"; }
    bool Claims(const std::uint8_t* head, std::size_t length) const override { return IsWebpHead(head, length); }
    // What libwebp's header reading says against the first chunk.
    std::string HeadProblem(const std::uint8_t* head, std::size_t length) const override;
    DecodeOutcome Decode(const PictureFile& file, int frame, Orientation turn, RowSink& sink) override;
    // An animation's frames in one walk, each composed once.
    DecodeOutcome DecodeFrames(const PictureFile& file, Orientation turn, RowSink& sink,
                               const FrameDone& done) override;
};

}  // namespace qelt::image
