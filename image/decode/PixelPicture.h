// A picture that arrives whole as pixels (a paste from the clipboard), and a decoder that serves it
// as the file decoders serve a file, so that it is drawn and prepared the same way.
#pragma once

#include "image/decode/DecodedPicture.h"
#include "image/decode/PictureDecoder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qelt::image {

class PixelPicture final : public DecodedPicture {
public:
    // `rgba`: width x height pixels, row by row, four bytes R, G, B, A each (straight alpha).
    PixelPicture(int width, int height, std::vector<std::uint8_t> rgba);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    const std::uint8_t* Row(int y) const override;

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> rgba_;
};

// Serves one picture of one frame whatever the path; refuses a picture with no pixels or more than
// a file may have.
class PixelPictureDecoder final : public PictureDecoder {
public:
    explicit PixelPictureDecoder(std::shared_ptr<const PixelPicture> picture) : picture_(std::move(picture)) {}
    DecodeOutcome Decode(const std::string& path, int frame, RowSink& sink) override;

private:
    std::shared_ptr<const PixelPicture> picture_;
};

}  // namespace qelt::image
