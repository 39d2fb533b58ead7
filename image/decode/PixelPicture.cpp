/*
 * Holds a picture's pixels in memory and hands them to a row sink as a one-frame file would. A
 * buffer that doesn't match its claimed size leaves the picture at 0 x 0, which the decoder then
 * refuses.
 */
#include "image/decode/PixelPicture.h"

#include "image/decode/PictureLimits.h"

namespace qelt::image {

PixelPicture::PixelPicture(int width, int height, std::vector<std::uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)) {
    // A size its pixels do not fill is no picture.
    if (width_ <= 0 || height_ <= 0 ||
        rgba_.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4)
        width_ = height_ = 0;
}

// y is not checked and must lie in 0 to Height() - 1; at width 3, row 2 starts at byte 24.
const std::uint8_t* PixelPicture::Row(int y) const {
    return rgba_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) * 4;
}

DecodeOutcome PixelPictureDecoder::Decode(const std::string&, int frame, RowSink& sink) {
    if (!picture_ || picture_->Width() == 0) return DecodeOutcome::Refused("the picture has no pixels");
    // Widened before multiplying, since the product may not fit an int.
    if (static_cast<std::int64_t>(picture_->Width()) * picture_->Height() > MaxPicturePixels)
        return DecodeOutcome::Refused(TooManyPixelsText(picture_->Width(), picture_->Height()));
    if (frame != 0) return DecodeOutcome::Refused(FramePastTheLastText(frame, 1));
    DecodeOutcome outcome;
    outcome.Ok = true;
    DeliverRows(*picture_, sink);  // the caller asks the sink whether it is complete
    return outcome;
}

}  // namespace qelt::image
