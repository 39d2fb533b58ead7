// A decoded picture held in memory, for benchmarks that need a picture without a file.
#pragma once

#include "image/decode/DecodedPicture.h"

#include <cstdint>
#include <vector>

namespace qelt::bench {

class MemoryPicture final : public image::DecodedPicture {
public:
    // Opaque pixels, each dark or light at random (a fixed seed), so no branch can guess the next dot.
    MemoryPicture(int width, int height, std::uint32_t seed);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    const std::uint8_t* Row(int y) const override { return rgba_.data() + static_cast<std::size_t>(y) * width_ * 4; }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> rgba_;
};

}  // namespace qelt::bench
