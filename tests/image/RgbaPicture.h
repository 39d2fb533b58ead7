// A decoded picture held in memory, for drawing exact pixel patterns into the preview.
#pragma once

#include "image/decode/PictureDecoder.h"
#include "image/preview/Preview.h"
#include "testing/pictures/DrawStretched.h"

#include <cstdint>
#include <vector>

namespace qelt::image::testing {

class RgbaPicture final : public DecodedPicture {
public:
    RgbaPicture(int width, int height, Colour fill = Rgb(255, 255, 255), std::uint8_t alpha = 255)
        : width_(width), height_(height), bytes_(static_cast<std::size_t>(width) * height * 4) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) Set(x, y, fill, alpha);
    }

    void Set(int x, int y, Colour c, std::uint8_t alpha = 255) {
        std::uint8_t* p = &bytes_[(static_cast<std::size_t>(y) * width_ + x) * 4];
        p[0] = c & 0xFF;
        p[1] = (c >> 8) & 0xFF;
        p[2] = (c >> 16) & 0xFF;
        p[3] = alpha;
    }
    Colour At(int x, int y) const {
        const std::uint8_t* p = Row(y) + 4 * x;
        return Rgb(p[0], p[1], p[2]);
    }

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    const std::uint8_t* Row(int y) const override { return &bytes_[static_cast<std::size_t>(y) * width_ * 4]; }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> bytes_;
};

// The picture scaled up by `factor` in both directions, each pixel becoming a factor x factor block.
inline RgbaPicture Blown(const RgbaPicture& small, int factor) {
    RgbaPicture big(small.Width() * factor, small.Height() * factor);
    for (int y = 0; y < big.Height(); ++y)
        for (int x = 0; x < big.Width(); ++x) big.Set(x, y, small.At(x / factor, y / factor));
    return big;
}

// Fills the whole preview with the picture.
inline void Show(Preview& preview, const DecodedPicture& picture) {
    preview.Clear();
    qelt::testing::DrawStretched(preview, picture, 0, 0, Preview::ScaleWidth, Preview::ScaleHeight);
}

}  // namespace qelt::image::testing
