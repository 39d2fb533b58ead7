#include "image/prepare/Dithering.h"

#include <array>

namespace qelt::image {

using protocol::DisplayHeight;
using protocol::DisplayWidth;

namespace {

struct Share {
    int Dx, Dy;
    double Part;
};

template <std::size_t N>
Dots Diffuse(const Levels& levels, const std::array<Share, N>& shares) {
    Levels work = levels;
    Dots dots(levels.Size());
    const int width = levels.Width();
    const int height = levels.Height();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool on = work.At(x, y) < 127.5;
            dots.At(x, y) = on ? 1 : 0;
            const double error = work.At(x, y) - (on ? 0.0 : 255.0);
            for (const Share& s : shares) {
                const int nx = x + s.Dx;
                const int ny = y + s.Dy;
                if (nx < 0 || nx >= width || ny >= height) continue;
                work.At(nx, ny) += error * s.Part;
            }
        }
    }
    return dots;
}

// The recursive 8 x 8 Bayer index matrix, 0..63.
constexpr int BayerIndex[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                  {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                  {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                  {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

}  // namespace

Dots FloydSteinberg(const Levels& levels) {
    return Diffuse(levels,
                   std::array<Share, 4>{{{1, 0, 7.0 / 16}, {-1, 1, 3.0 / 16}, {0, 1, 5.0 / 16}, {1, 1, 1.0 / 16}}});
}

Dots Atkinson(const Levels& levels) {
    return Diffuse(levels,
                   std::array<Share, 6>{
                       {{1, 0, 0.125}, {2, 0, 0.125}, {-1, 1, 0.125}, {0, 1, 0.125}, {1, 1, 0.125}, {0, 2, 0.125}}});
}

Dots Bayer(const Levels& levels) {
    Dots dots(levels.Size());
    for (int y = 0; y < levels.Height(); ++y)
        for (int x = 0; x < levels.Width(); ++x) {
            // Thresholds at the middle of each of 64 equal steps of 0..256.
            const double threshold = (BayerIndex[y % 8][x % 8] + 0.5) * 4;
            dots.At(x, y) = levels.At(x, y) < threshold ? 1 : 0;
        }
    return dots;
}

}  // namespace qelt::image
