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

// Where a dot's error goes: parts to the next dots of its row (Ahead[k] to the one k + 1 on), and
// shares to the rows below.
template <std::size_t A, std::size_t B>
struct Kernel {
    std::array<double, A> Ahead;
    std::array<Share, B> Below;
};

constexpr Kernel<1, 3> FloydSteinbergKernel{{7.0 / 16}, {{{-1, 1, 3.0 / 16}, {0, 1, 5.0 / 16}, {1, 1, 1.0 / 16}}}};
constexpr Kernel<2, 4> AtkinsonKernel{{0.125, 0.125}, {{{-1, 1, 0.125}, {0, 1, 0.125}, {1, 1, 0.125}, {0, 2, 0.125}}}};

template <const auto& K>
Dots Diffuse(Levels& work) {
    constexpr std::size_t A = K.Ahead.size();
    Dots dots(work.Size());
    const int width = work.Width();
    const int height = work.Height();
    for (int y = 0; y < height; ++y) {
        const double* row = &work.At(0, y);
        // The next dots of the row are carried along rather than written back: each still takes its
        // parts in the order of the dots that give them, so the sums are the same to the bit.
        std::array<double, A> ahead{};
        for (std::size_t k = 0; k < A && k < static_cast<std::size_t>(width); ++k) ahead[k] = row[k];
        for (int x = 0; x < width; ++x) {
            const double value = ahead[0];
            const bool on = value < 127.5;
            dots.At(x, y) = on ? 1 : 0;
            const double error = value - (on ? 0.0 : 255.0);
            for (std::size_t k = 0; k + 1 < A; ++k) ahead[k] = ahead[k + 1] + error * K.Ahead[k];
            const auto last = static_cast<std::size_t>(x) + A;
            ahead[A - 1] = (last < static_cast<std::size_t>(width) ? row[last] : 0.0) + error * K.Ahead[A - 1];
            for (const Share& s : K.Below) {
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

Dots FloydSteinberg(Levels& levels) { return Diffuse<FloydSteinbergKernel>(levels); }

Dots Atkinson(Levels& levels) { return Diffuse<AtkinsonKernel>(levels); }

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
