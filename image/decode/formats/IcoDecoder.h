// ICO and CUR reading of our own: the largest picture an icon holds, a bitmap or a PNG.
#pragma once

#include "image/decode/FormatDecoder.h"

namespace qelt::image::formats {

// An icon holds one picture in several sizes. The one shown is the largest: the most pixels, then
// the most bits a pixel, the first of equals in the directory. Its sizes are not frames: an icon
// has one frame, as a page image needs one picture.
class IcoDecoder final : public OneFrameDecoder {
public:
    // `png` reads the PNG pictures of newer icons and outlives this decoder; without one they are refused.
    explicit IcoDecoder(FormatDecoder* png) : png_(png) {}
    const char* Name() const override { return "ICO/CUR"; }
    bool Claims(const std::uint8_t* head, std::size_t length) const override;

private:
    DecodeOutcome DecodePicture(const PictureFile& file, Orientation turn, RowSink& sink) override;
    FormatDecoder* png_;
};

}  // namespace qelt::image::formats
