// One frame's pixels held whole: what a stream or a video hands to the preparation.
#pragma once

#include "image/decode/DecodedPicture.h"

#include <cstdint>
#include <vector>

namespace qelt::play {

class RgbaFrame final : public image::DecodedPicture {
public:
    void Resize(int width, int height) {
        width_ = width;
        height_ = height;
        pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 255);
    }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    const std::uint8_t* Row(int y) const override { return pixels_.data() + Offset(y); }
    std::uint8_t* Row(int y) { return pixels_.data() + Offset(y); }
    // Pixel (x, y) black or white, opaque.
    void SetDark(int x, int y, bool dark) {
        std::uint8_t* p = Row(y) + 4 * static_cast<std::size_t>(x);
        p[0] = p[1] = p[2] = dark ? 0 : 255;
        p[3] = 255;
    }

private:
    std::size_t Offset(int y) const { return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) * 4; }

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace qelt::play
