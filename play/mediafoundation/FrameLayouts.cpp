/*
 * Turns one decoded frame into RGBA no larger than the part shown, in a single pass from the top
 * row down. Scale checks the planes first, then has Pieces work out the weights for both axes. For
 * each shown row, ConvertRow unpacks the bytes into row_, and AddRow averages them across into
 * line_ and adds that to sums_, from which finished rows are written out. These buffers are
 * members reused from call to call, so a scaler can work on only one frame at a time.
 */
#include "play/mediafoundation/FrameLayouts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qelt::play::mediafoundation {

namespace {

bool IsRgb(PixelLayout layout) { return layout == PixelLayout::Bgrx || layout == PixelLayout::Bgr; }

// Bytes of the first plane a row of `width` pixels needs at the least.
long MinimumRowBytes(PixelLayout layout, int width) {
    // Two pixels share their chroma, so an odd width still needs a whole pair: 5 pixels make 3
    // pairs, 12 bytes of YUY2 or 6 of NV12.
    const long pairs = (long(width) + 1) / 2;
    switch (layout) {
        case PixelLayout::Bgrx:
            return 4L * width;
        case PixelLayout::Bgr:
            return 3L * width;
        case PixelLayout::Yuy2:
            return 4 * pairs;
        case PixelLayout::Nv12:
            return 2 * pairs;
        case PixelLayout::I420:
        case PixelLayout::Yv12:
            return width;
    }
    return 4L * width;
}

// The rows of the U and V planes of I420 and YV12, half the Y rows' stride rounded up.
std::size_t ChromaPitch(std::size_t pitch) { return (pitch + 1) / 2; }

// Clamped before the cast, since YUV can land outside 0 to 255 and would wrap round in a byte.
std::uint8_t Level(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

// Y as the grey level it stands for, 0 to 255.
double Luma(const FramePlanes& frame, double y) { return frame.FullRange ? y : (y - 16) * (255.0 / 219); }

// Y, U and V as R, G, B into `rgb`.
void FromYuv(const FramePlanes& frame, double y, double u, double v, std::uint8_t* rgb) {
    const double luma = Luma(frame, y);
    // Chroma is centred on 128; without full range its 224 levels are stretched to 255.
    const double blue = frame.FullRange ? u - 128 : (u - 128) * (255.0 / 224);
    const double red = frame.FullRange ? v - 128 : (v - 128) * (255.0 / 224);
    if (frame.Matrix == YuvMatrix::Bt709) {
        rgb[0] = Level(luma + 1.5748 * red);
        rgb[1] = Level(luma - 0.187324 * blue - 0.468124 * red);
        rgb[2] = Level(luma + 1.8556 * blue);
    } else {
        // At full range, Y 100, U 128 and V 228 give red 100 and blue 0, so R 240, G 29 and B 100.
        rgb[0] = Level(luma + 1.402 * red);
        rgb[1] = Level(luma - 0.344136 * blue - 0.714136 * red);
        rgb[2] = Level(luma + 1.772 * blue);
    }
}

}  // namespace

long PackedStride(PixelLayout layout, int width) {
    const long bytes = MinimumRowBytes(layout, width);
    // Three bytes a pixel at width 5 make 15, padded to 16.
    return IsRgb(layout) ? (bytes + 3) / 4 * 4 : bytes;
}

std::size_t FrameBytes(PixelLayout layout, long stride, int height) {
    // The sign of a stride only tells the row order, so it has no part in the size.
    const std::size_t pitch = static_cast<std::size_t>(std::labs(stride));
    const std::size_t rows = static_cast<std::size_t>(height);
    // Rounded up, as the last of an odd number of rows has chroma too: NV12 at stride 6 and height
    // 5 takes 30 + 18 = 48 bytes.
    const std::size_t chromaRows = (rows + 1) / 2;
    switch (layout) {
        case PixelLayout::Nv12:
            return pitch * rows + pitch * chromaRows;
        case PixelLayout::I420:
        case PixelLayout::Yv12:
            return pitch * rows + 2 * ChromaPitch(pitch) * chromaRows;
        default:
            return pitch * rows;
    }
}

double BytesPerPixel(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::Bgrx:
            return 4;
        case PixelLayout::Bgr:
            return 3;
        case PixelLayout::Yuy2:
            return 2;
        default:
            return 1.5;
    }
}

void FrameScaler::Pieces(int source, int result, std::vector<Piece>& pieces) {
    // Source pixel s spans [s * result, (s + 1) * result) and result pixel d spans
    // [d * source, (d + 1) * source): whole numbers, so a frame of the result's size copies exactly.
    pieces.clear();
    // With 5 pixels into 2, source pixel 2 spans [4, 6) and is split at 5, giving 0.2 of itself to
    // each result pixel. The weights reaching one result pixel add up to 1, so the sums need no
    // division later. Pieces come out in rising order of From, which AddRow's search relies on.
    for (int s = 0; s < source; ++s) {
        const long long low = static_cast<long long>(s) * result;
        const long long high = low + result;
        for (long long d = low / source; d < result && d * source < high; ++d) {
            const long long overlap = std::min(high, (d + 1) * source) - std::max(low, d * source);
            if (overlap > 0) pieces.push_back({s, static_cast<int>(d), double(overlap) / source});
        }
    }
}

void FrameScaler::ConvertRow(const FramePlanes& frame, int y) {
    const std::size_t pitch = static_cast<std::size_t>(std::labs(frame.Stride));
    const int line = frame.Top + y;
    const int stored = frame.Stride < 0 ? frame.Height - 1 - line : line;
    const std::uint8_t* row = frame.Bytes + pitch * static_cast<std::size_t>(stored);
    // The chroma follows all the coded rows, not just the shown ones.
    const std::uint8_t* chroma = frame.Bytes + pitch * static_cast<std::size_t>(frame.Height);
    const std::size_t chromaPitch = ChromaPitch(pitch);
    const std::size_t chromaPlane = chromaPitch * ((static_cast<std::size_t>(frame.Height) + 1) / 2);
    // Halved from the coded line rather than from y, so that an odd Top still pairs rows with the
    // right chroma.
    const std::size_t chromaLine = static_cast<std::size_t>(line / 2);
    std::uint8_t* out = row_.data();
    // A Y plane is already one byte a pixel and can be copied whole; in YUY2 the Y bytes alternate
    // with chroma and must be picked out.
    if (channels_ == 1 && frame.Layout != PixelLayout::Yuy2) {
        std::copy_n(row + frame.Left, frame.ShownWidth, out);
        return;
    }
    for (int i = 0; i < frame.ShownWidth; ++i, out += channels_) {
        const int x = frame.Left + i;
        const std::size_t half = static_cast<std::size_t>(x / 2);
        switch (frame.Layout) {
            case PixelLayout::Bgrx:
            case PixelLayout::Bgr: {
                const std::uint8_t* p = row + static_cast<std::size_t>(x) * (frame.Layout == PixelLayout::Bgrx ? 4 : 3);
                // Reordered to R, G, B, the order in which Scale writes the result.
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
                break;
            }
            case PixelLayout::Nv12: {
                const std::uint8_t* uv = chroma + pitch * chromaLine + 2 * half;
                out[0] = row[x];
                out[1] = uv[0];
                out[2] = uv[1];
                break;
            }
            case PixelLayout::I420:
            case PixelLayout::Yv12: {
                const std::uint8_t* first = chroma + chromaPitch * chromaLine + half;
                const std::uint8_t* second = first + chromaPlane;
                // Whichever plane is stored first, U goes to out[1] and V to out[2], as FromYuv
                // expects.
                const bool uFirst = frame.Layout == PixelLayout::I420;
                out[0] = row[x];
                out[1] = uFirst ? *first : *second;
                out[2] = uFirst ? *second : *first;
                break;
            }
            case PixelLayout::Yuy2: {
                // Pixel 5 lies in the pair at byte 8, and its Y is the third byte there, at 10.
                const std::uint8_t* pair = row + 4 * half;
                out[0] = pair[x % 2 == 0 ? 0 : 2];
                // With one channel, out[1] already belongs to the next pixel, or lies past the end
                // of row_.
                if (channels_ == 1) break;
                out[1] = pair[1];
                out[2] = pair[3];
                break;
            }
        }
    }
}

void FrameScaler::AddRow(int y, int resultWidth) {
    std::fill(line_.begin(), line_.end(), 0.0);
    const std::size_t n = channels_;
    for (const Piece& piece : across_)
        for (std::size_t c = 0; c < n; ++c)
            line_[std::size_t(piece.To) * n + c] += piece.Weight * row_[std::size_t(piece.From) * n + c];
    // The first piece of source row y, found by halving because down_ is sorted by From.
    const auto first =
        std::lower_bound(down_.begin(), down_.end(), y, [](const Piece& piece, int from) { return piece.From < from; });
    for (auto piece = first; piece != down_.end() && piece->From == y; ++piece) {
        // As the result is never taller than the source, a source row touches at most two
        // neighbouring result rows, which differ in parity and so never share a buffer.
        std::vector<double>& sums = sums_[piece->To % 2];
        for (std::size_t i = 0; i < std::size_t(resultWidth) * n; ++i) sums[i] += piece->Weight * line_[i];
    }
}

bool FrameScaler::Scale(const FramePlanes& frame, RgbaFrame& scaled) {
    const int width = scaled.Width();
    const int height = scaled.Height();
    const long pitch = std::labs(frame.Stride);
    const bool fits = frame.Bytes != nullptr && frame.ShownWidth > 0 && frame.ShownHeight > 0 && frame.Left >= 0 &&
                      frame.Top >= 0 && frame.Left + frame.ShownWidth <= frame.Width &&
                      frame.Top + frame.ShownHeight <= frame.Height && (frame.Stride > 0 || IsRgb(frame.Layout)) &&
                      pitch >= MinimumRowBytes(frame.Layout, frame.Width) &&
                      frame.Length >= FrameBytes(frame.Layout, pitch, frame.Height);
    // Enlarging is refused: one source row could then reach more than two result rows, and two
    // buffers of sums would not do. Nothing has been written to `scaled` at this point.
    if (!fits || width < 1 || height < 1 || width > frame.ShownWidth || height > frame.ShownHeight) return false;
    Pieces(frame.ShownWidth, width, across_);
    Pieces(frame.ShownHeight, height, down_);
    // RGB keeps three channels even with LumaOnly, having no Y plane to take alone.
    channels_ = frame.LumaOnly && !IsRgb(frame.Layout) ? 1 : 3;
    row_.resize(std::size_t(frame.ShownWidth) * channels_);
    line_.assign(std::size_t(width) * channels_, 0.0);
    for (std::vector<double>& sums : sums_) sums.assign(std::size_t(width) * channels_, 0.0);
    // Result rows written so far. With 5 rows into 2, row 0 is complete after source row 2 (3 * 2
    // >= 5) and row 1 after source row 4 (5 * 2 >= 2 * 5).
    int done = 0;
    for (int y = 0; y < frame.ShownHeight; ++y) {
        ConvertRow(frame, y);
        AddRow(y, width);
        // Result row `done` has all its source rows once they reach the end of its span.
        while (done < height &&
               static_cast<long long>(y + 1) * height >= static_cast<long long>(done + 1) * frame.ShownHeight) {
            std::vector<double>& sums = sums_[done % 2];
            std::uint8_t* out = scaled.Row(done);
            for (int x = 0; x < width; ++x, out += 4) {
                const double* sum = sums.data() + std::size_t(x) * channels_;
                if (IsRgb(frame.Layout))
                    for (int c = 0; c < 3; ++c) out[c] = Level(sum[c]);
                else if (channels_ == 1)
                    out[0] = out[1] = out[2] = Level(Luma(frame, sum[0]));
                else
                    FromYuv(frame, sum[0], sum[1], sum[2], out);
                out[3] = 255;
            }
            // Emptied for result row `done` + 2, which uses the same buffer.
            std::fill(sums.begin(), sums.end(), 0.0);
            ++done;
        }
    }
    return true;
}

}  // namespace qelt::play::mediafoundation
