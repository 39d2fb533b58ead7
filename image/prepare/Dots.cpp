#include "image/prepare/Dots.h"

namespace qelt::image {

using protocol::DisplayHeight;
using protocol::DisplayWidth;

void PackDots(const Dots& dots, DisplayBuffer& buffer) {
    std::size_t n = 1;
    for (int top = 0; top < DisplayHeight; top += 8) {
        for (int x = 0; x < DisplayWidth; ++x) {
            unsigned value = 0;
            for (int k = 0; k < 8; ++k)
                if (DotAt(dots, x, top + k) != 0) value |= 1u << k;
            buffer[n++] = static_cast<std::uint8_t>(value);
        }
    }
}

Dots UnpackDots(const DisplayBuffer& buffer) {
    Dots dots{};
    std::size_t n = 1;
    for (int top = 0; top < DisplayHeight; top += 8) {
        for (int x = 0; x < DisplayWidth; ++x) {
            const unsigned value = buffer[n++];
            for (int k = 0; k < 8; ++k) DotAt(dots, x, top + k) = static_cast<std::uint8_t>((value >> k) & 1u);
        }
    }
    return dots;
}

}  // namespace qelt::image
