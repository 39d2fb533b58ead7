/*
 * Fills the whole RGBA buffer at construction, so that Row afterwards only has to point into it.
 */
#include "bench/MemoryPicture.h"

#include <random>

namespace qelt::bench {

// size_t comes first in the product, so a large picture's byte count is not computed in int.
MemoryPicture::MemoryPicture(int width, int height, std::uint32_t seed)
    : width_(width), height_(height), rgba_(static_cast<std::size_t>(width) * height * 4) {
    std::mt19937 random(seed);
    std::bernoulli_distribution dark(0.5);
    for (std::size_t i = 0; i < rgba_.size(); i += 4) {
        const std::uint8_t v = dark(random) ? 20 : 230;
        rgba_[i] = v;
        rgba_[i + 1] = v;
        rgba_[i + 2] = v;
        rgba_[i + 3] = 255;
    }
}

}  // namespace qelt::bench
