// A decoded video frame in one of the layouts Media Foundation hands out, made RGBA and averaged
// down to the size the preparation wants.
#pragma once

#include "play/RgbaFrame.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qelt::play::mediafoundation {

enum class PixelLayout {
    Bgrx,  // RGB32: B, G, R and a byte unused
    Bgr,   // RGB24
    Nv12,  // a Y plane, then U and V interleaved at half size
    I420,  // Y, U, V planes, the chroma at half size (IYUV too)
    Yv12,  // Y, V, U planes
    Yuy2,  // Y0 U Y1 V for each two pixels
};

enum class YuvMatrix { Bt601, Bt709 };

// The bytes of one frame as a buffer holds them.
struct FramePlanes {
    PixelLayout Layout = PixelLayout::Bgrx;
    const std::uint8_t* Bytes = nullptr;
    std::size_t Length = 0;
    int Width = 0;  // the coded frame, which may be larger than the picture shown
    int Height = 0;
    long Stride = 0;        // bytes from one row of the first plane to the next; negative: bottom row first
    int Left = 0, Top = 0;  // the part shown
    int ShownWidth = 0, ShownHeight = 0;
    YuvMatrix Matrix = YuvMatrix::Bt601;
    bool FullRange = false;  // YUV levels 0..255 rather than 16..235
    // Only luminance decides the dots: of YUV, the Y plane alone is averaged and given as grey.
    bool LumaOnly = false;
};

// The stride of a layout's rows packed, RGB rows padded to 4 bytes as in a bitmap.
long PackedStride(PixelLayout layout, int width);
// Bytes a frame of `height` rows at `stride` takes in `layout`.
std::size_t FrameBytes(PixelLayout layout, long stride, int height);
// Bytes a pixel takes on average, for the memory budget.
double BytesPerPixel(PixelLayout layout);

// Turns frames into RGBA at a smaller size, each pixel of the result the average of the source
// pixels it covers: YUV is averaged as it comes and made RGB once a result pixel, as a scaler of
// YUV frames does (for luminance alone, only Y, made grey). Keeps two rows of sums, never a whole
// frame.
class FrameScaler {
public:
    // False when the planes do not hold the frame they describe (a short or broken buffer).
    bool Scale(const FramePlanes& frame, RgbaFrame& scaled);

private:
    // Where one source pixel along an axis lands: `Weight` of it goes to result pixel `To`.
    struct Piece {
        int From = 0;
        int To = 0;
        double Weight = 0;
    };
    static void Pieces(int source, int result, std::vector<Piece>& pieces);
    void ConvertRow(const FramePlanes& frame, int y);
    void AddRow(int y, int resultWidth);

    std::vector<Piece> across_;
    std::vector<Piece> down_;
    std::size_t channels_ = 3;       // R G B, Y U V, or Y alone
    std::vector<std::uint8_t> row_;  // one shown row, `channels_` bytes a pixel
    std::vector<double> line_;       // that row averaged across, `channels_` values a result pixel
    std::vector<double> sums_[2];    // result rows being summed, by their parity
};

}  // namespace qelt::play::mediafoundation
