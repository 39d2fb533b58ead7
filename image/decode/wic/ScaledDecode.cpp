/*
 * Lets the codec shrink a picture while decoding and presents the result as a PixelSource.
 * ScaledDecodeOf negotiates first the size, then the pixel format, and returns null at the first
 * step that does not work out, so that the caller can fall back to a full decode. What was agreed
 * is fixed in a ScaledSource, whose Copy passes the same size and format with each request and
 * delivers 32-bit BGRA whatever the codec gives.
 */
#include "image/decode/wic/ScaledDecode.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/wic/SourceTransform.h"

#include <vector>

namespace qelt::image::wic {

namespace {

using Microsoft::WRL::ComPtr;

// The frame decoded at a reduced size by the codec itself, in whichever of the formats below it
// gives; the pixels are widened to BGRA here.
class ScaledSource final : public PixelSource {
public:
    // Bgrx has a fourth byte that carries no alpha, so it has to be set before the pixels pass as
    // BGRA.
    enum class Layout { Bgra, Bgrx, Bgr, Gray };
    ScaledSource(ComPtr<IWICBitmapFrameDecode> frame, ComPtr<SourceTransform> transform, UINT width, UINT height,
                 WICPixelFormatGUID format, Layout layout)
        : frame_(std::move(frame)),
          transform_(std::move(transform)),
          width_(width),
          height_(height),
          format_(format),
          layout_(layout) {}
    // The reduced size, so the rectangles passed to Copy are in reduced coordinates, as CopyPixels
    // expects.
    UINT Width() const override { return width_; }
    UINT Height() const override { return height_; }
    HRESULT Copy(const WICRect& rect, UINT stride, UINT bufferSize, BYTE* buffer) override {
        // Four-byte pixels already have the caller's layout and go straight into its buffer,
        // without the scratch copy.
        if (layout_ == Layout::Bgra || layout_ == Layout::Bgrx) {
            const HRESULT hr = transform_->CopyPixels(&rect, width_, height_, &format_, WICBitmapTransformRotate0,
                                                      stride, bufferSize, buffer);
            if (SUCCEEDED(hr) && layout_ == Layout::Bgrx) Opaque(rect, stride, buffer);
            return hr;
        }
        const UINT bytes = layout_ == Layout::Bgr ? 3 : 1;
        // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes as BGR, padded to 16,
        // and 5 as grey, padded to 8.
        const UINT narrow = (static_cast<UINT>(rect.Width) * bytes + 3) / 4 * 4;
        // The buffer is kept between calls, so bands of equal size reuse its memory.
        scratch_.resize(static_cast<std::size_t>(narrow) * static_cast<UINT>(rect.Height));
        const HRESULT hr = transform_->CopyPixels(&rect, width_, height_, &format_, WICBitmapTransformRotate0, narrow,
                                                  static_cast<UINT>(scratch_.size()), scratch_.data());
        if (FAILED(hr)) return hr;
        for (INT y = 0; y < rect.Height; ++y) {
            const BYTE* in = scratch_.data() + static_cast<std::size_t>(y) * narrow;
            BYTE* out = buffer + static_cast<std::size_t>(y) * stride;
            for (INT x = 0; x < rect.Width; ++x, in += bytes, out += 4) {
                out[0] = in[0];
                // Grey has one byte a pixel, which is repeated for blue, green and red; reading
                // in[1] there would take the next pixel.
                out[1] = in[bytes == 3 ? 1 : 0];
                out[2] = in[bytes == 3 ? 2 : 0];
                out[3] = 255;
            }
        }
        return hr;
    }

private:
    static void Opaque(const WICRect& rect, UINT stride, BYTE* buffer) {
        for (INT y = 0; y < rect.Height; ++y)
            for (INT x = 0; x < rect.Width; ++x) buffer[static_cast<std::size_t>(y) * stride + 4 * x + 3] = 255;
    }

    ComPtr<IWICBitmapFrameDecode> frame_;
    ComPtr<SourceTransform> transform_;
    UINT width_, height_;
    WICPixelFormatGUID format_;
    Layout layout_;
    std::vector<BYTE> scratch_;
};

}  // namespace

// The codec's own reduced decode of a large JPEG; null where it offers none.
std::unique_ptr<PixelSource> ScaledDecodeOf(const ComPtr<IWICBitmapFrameDecode>& frame, UINT width, UINT height,
                                            const PixelSize& least) {
    // A divisor of 1 means that no reduction is wanted, and the codec is not even asked.
    const int divisor = ReducedJpegDivisor({width, height}, least);
    if (divisor == 1) return nullptr;
    ComPtr<SourceTransform> transform;
    if (FAILED(frame->QueryInterface(IID_SourceTransform, reinterpret_cast<void**>(transform.GetAddressOf()))))
        return nullptr;
    // The division rounds down, 4001 / 4 giving 1000, and is only a request: GetClosestSize
    // replaces both numbers with a size the codec can produce, and CopyPixels must later be given
    // exactly that.
    UINT scaledWidth = width / static_cast<UINT>(divisor);
    UINT scaledHeight = height / static_cast<UINT>(divisor);
    if (FAILED(transform->GetClosestSize(&scaledWidth, &scaledHeight))) return nullptr;
    // The codec may answer with the full size; unless both sides shrink, the reduced path is
    // dropped.
    if (scaledWidth == 0 || scaledHeight == 0 || scaledWidth >= width || scaledHeight >= height) return nullptr;

    // BGRA is the wish, and the call overwrites it with the codec's nearest format, which decides
    // the layout below.
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    if (FAILED(transform->GetClosestPixelFormat(&format))) return nullptr;
    ScaledSource::Layout layout;
    if (IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA))
        layout = ScaledSource::Layout::Bgra;
    else if (IsEqualGUID(format, GUID_WICPixelFormat32bppBGR))
        layout = ScaledSource::Layout::Bgrx;
    else if (IsEqualGUID(format, GUID_WICPixelFormat24bppBGR))
        layout = ScaledSource::Layout::Bgr;
    else if (IsEqualGUID(format, GUID_WICPixelFormat8bppGray))
        layout = ScaledSource::Layout::Gray;
    else
        return nullptr;  // CMYK and the like: the converter's full decode handles them
    return std::make_unique<ScaledSource>(frame, std::move(transform), scaledWidth, scaledHeight, format, layout);
}

}  // namespace qelt::image::wic
