// The reduced JPEG decode through IWICBitmapSourceTransform, against a stand-in codec frame (Wine's
// JPEG codec offers no reduced decode): the size asked for, the turn, the pixel formats taken.
#include "image/decode/PictureLimits.h"
#include "image/decode/wic/ScaledDecode.h"
#include "image/decode/wic/SourceTransform.h"

#include <gtest/gtest.h>

#include <vector>

namespace qelt::image::wic {
namespace {

using Microsoft::WRL::ComPtr;

// A JPEG frame as a codec with a reduced decode presents it: it scales by 1/2, 1/4 or 1/8 rounding
// up, as libjpeg does, and paints pixel (x, y) of the scaled picture blue x, green y, red 7.
class FakeJpegFrame final : public IWICBitmapFrameDecode, public SourceTransform {
public:
    // The size is the stored one, before any scaling. `native` is the one format this frame admits
    // to, and offersTransform false makes it a codec without a reduced decode.
    FakeJpegFrame(UINT width, UINT height, WICPixelFormatGUID native, bool offersTransform)
        : width_(width), height_(height), native_(native), offersTransform_(offersTransform) {}
    // The size last passed to GetClosestSize, before the answer replaced it; both stay 0 until
    // that call.
    UINT AskedWidth = 0, AskedHeight = 0;

    // IUnknown is answered through the same base each time, as COM tells objects apart by that
    // pointer. The casts matter because the two interfaces lie at different addresses within the
    // object. A refused interface leaves null and takes no reference.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IWICBitmapSource) ||
            IsEqualGUID(iid, IID_IWICBitmapFrameDecode))
            *out = static_cast<IWICBitmapFrameDecode*>(this);
        else if (offersTransform_ && IsEqualGUID(iid, IID_SourceTransform))
            *out = static_cast<SourceTransform*>(this);
        else
            return *out = nullptr, E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // The count starts at 1 for the test itself. A ComPtr raises it to 2 and drops it back to 1,
    // and reaching 0 would delete nothing.
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }  // lives on the test's stack

    // IWICBitmapSource and IWICBitmapFrameDecode: only the size is asked for.
    HRESULT STDMETHODCALLTYPE GetSize(UINT* w, UINT* h) override { return *w = width_, *h = height_, S_OK; }
    HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* format) override { return *format = native_, S_OK; }
    HRESULT STDMETHODCALLTYPE GetResolution(double*, double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette*) override { return E_NOTIMPL; }
    // The plain copy fails, so pixels that reach a test can have come only through the transform's
    // CopyPixels further down, told apart by its longer parameter list.
    HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect*, UINT, UINT, BYTE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMetadataQueryReader(IWICMetadataQueryReader**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetColorContexts(UINT, IWICColorContext**, UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetThumbnail(IWICBitmapSource**) override { return E_NOTIMPL; }

    // SourceTransform.
    HRESULT STDMETHODCALLTYPE GetClosestSize(UINT* w, UINT* h) override {
        // The parameters carry the wish in and the answer out, so the wish has to be saved before
        // it is overwritten.
        AskedWidth = *w;
        AskedHeight = *h;
        // Tries 1/8 first and doubles the scale until the width is no smaller than asked; the
        // height has no say. For 4001 wide with 1000 asked, 1/8 gives 501, too small, and 1/4
        // gives 1001, which is taken.
        UINT d = 8;
        while (d > 1 && (width_ + d - 1) / d < *w) d /= 2;
        *w = (width_ + d - 1) / d;
        *h = (height_ + d - 1) / d;
        // CopyPixels accepts this size and no other, so GetClosestSize has to be called first.
        scaledWidth_ = *w;
        scaledHeight_ = *h;
        return S_OK;
    }
    // Whatever was asked for, the native format is the answer, so turning it into BGRA is left to
    // the caller.
    HRESULT STDMETHODCALLTYPE GetClosestPixelFormat(WICPixelFormatGUID* format) override {
        return *format = native_, S_OK;
    }
    HRESULT STDMETHODCALLTYPE DoesSupportTransform(WICBitmapTransformOptions, BOOL* supported) override {
        return *supported = FALSE, S_OK;
    }
    HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT w, UINT h, WICPixelFormatGUID* format,
                                         WICBitmapTransformOptions transform, UINT stride, UINT size,
                                         BYTE* buffer) override {
        // Strict on purpose of the tests: size and format must be those agreed on before, and no
        // turn may be asked for, as DoesSupportTransform denies every one.
        if (w != scaledWidth_ || h != scaledHeight_ || !IsEqualGUID(*format, native_) ||
            transform != WICBitmapTransformRotate0)
            return E_INVALIDARG;
        // Grey takes 1 byte a pixel and BGR 3; both 32-bit formats, BGRX and CMYK, fall to the 4
        // at the end.
        const UINT bytes = IsEqualGUID(native_, GUID_WICPixelFormat8bppGray)   ? 1
                           : IsEqualGUID(native_, GUID_WICPixelFormat24bppBGR) ? 3
                                                                               : 4;
        // A band 4 wide and 2 high in 24-bit BGR needs a stride of at least 12 and, at that
        // stride, 24 bytes of buffer. The rectangle must not be null, as it is read without a
        // check.
        if (stride < static_cast<UINT>(rect->Width) * bytes || size < stride * static_cast<UINT>(rect->Height))
            return E_INVALIDARG;
        for (INT y = 0; y < rect->Height; ++y)
            for (INT x = 0; x < rect->Width; ++x) {
                BYTE* p = buffer + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * bytes;
                // Coordinates count from the scaled picture's corner, not the band's, so a
                // misplaced band shows in the values. They wrap at 256. Grey keeps just the first,
                // x, and the fourth byte is 0 so that copying it as alpha would be noticed.
                const BYTE values[4] = {static_cast<BYTE>(rect->X + x), static_cast<BYTE>(rect->Y + y), 7, 0};
                for (UINT b = 0; b < bytes; ++b) p[b] = values[b];
            }
        return S_OK;
    }

private:
    UINT width_, height_;
    WICPixelFormatGUID native_;
    bool offersTransform_;
    UINT scaledWidth_ = 0, scaledHeight_ = 0;
    ULONG references_ = 1;
};

TEST(ScaledDecode, AsksForTheDivisorOfTheShownSizeAndWidensItsPixels) {
    const struct {
        const char* what;
        UINT width, height;
        // Width and height are as stored; this says that the picture is shown turned a quarter,
        // which swaps the side each limit applies to.
        bool transposed;
        WICPixelFormatGUID native;
        UINT scaledWidth, scaledHeight;  // 0: no reduced decode
        std::vector<int> pixelAt4x6;     // B G R A at scaled (4, 6)
    } cases[] = {
        {"12 MP colour", 4000, 3000, false, GUID_WICPixelFormat24bppBGR, 1000, 750, {4, 6, 7, 255}},
        {"as stored, 1/4 keeps twice the preview each way",
         2700,
         1400,
         false,
         GUID_WICPixelFormat24bppBGR,
         675,
         350,
         {4, 6, 7, 255}},
        {"turned a quarter, the shown size allows 1/2 only",
         2700,
         1400,
         true,
         GUID_WICPixelFormat24bppBGR,
         1350,
         700,
         {4, 6, 7, 255}},
        {"not a multiple of the divisor: rounded up",
         4001,
         3003,
         false,
         GUID_WICPixelFormat24bppBGR,
         1001,
         751,
         {4, 6, 7, 255}},
        {"grey", 8000, 6000, false, GUID_WICPixelFormat8bppGray, 1000, 750, {4, 4, 4, 255}},
        {"BGRX: opaque whatever the fourth byte",
         4000,
         3000,
         false,
         GUID_WICPixelFormat32bppBGR,
         1000,
         750,
         {4, 6, 7, 255}},
        {"CMYK is left to the full decode", 4000, 3000, false, GUID_WICPixelFormat32bppCMYK, 0, 0, {}},
        {"small pictures stay whole", 1280, 64, false, GUID_WICPixelFormat24bppBGR, 0, 0, {}},
    };
    // What the preview needs as stored, as the window's sink asks.
    const auto preview = [](bool transposed) { return PreviewLeastSize(transposed); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeJpegFrame fake(c.width, c.height, c.native, true);
        // Declared after the frame it points to, so it lets go before that frame leaves the stack.
        const ComPtr<IWICBitmapFrameDecode> frame(&fake);
        const std::unique_ptr<PixelSource> source = ScaledDecodeOf(frame, c.width, c.height, preview(c.transposed));
        // A null source is the answer for "no reduced decode"; the caller then has to read the
        // picture whole.
        if (c.scaledWidth == 0) {
            EXPECT_EQ(source, nullptr);
            continue;
        }
        ASSERT_NE(source, nullptr);
        // The divisor is chosen for the shown size, so the sides are swapped for a turned picture.
        // 2700 x 1400 turned is shown 1400 wide: a quarter would leave 350, so it is halved to
        // 1350 x 700.
        const int divisor =
            c.transposed ? ReducedJpegDivisor(c.height, c.width) : ReducedJpegDivisor(c.width, c.height);
        // The wish drops the fraction while the codec rounds up: for 4001 x 3003 the wish is 1000
        // x 750 and the answer 1001 x 751. The source must report the answer, as the checks after
        // these demand.
        EXPECT_EQ(fake.AskedWidth, c.width / static_cast<UINT>(divisor));
        EXPECT_EQ(fake.AskedHeight, c.height / static_cast<UINT>(divisor));
        EXPECT_EQ(source->Width(), c.scaledWidth);
        EXPECT_EQ(source->Height(), c.scaledHeight);
        // A band of the scaled picture, as BGRA.
        const WICRect band{3, 5, 4, 2};
        // Four pixels of 4 bytes in two rows, 32 bytes in all. The filler 0xEE differs from every
        // expected value, so a byte left unwritten is seen.
        std::vector<BYTE> pixels(4 * 4 * 2, 0xEE);
        ASSERT_TRUE(SUCCEEDED(source->Copy(band, 16, static_cast<UINT>(pixels.size()), pixels.data())));
        // One row of 16 bytes down and one pixel of 4 across; with the band starting at (3, 5)
        // this is scaled pixel (4, 6).
        const BYTE* p = pixels.data() + 16 + 4;  // (1, 1) of the band
        EXPECT_EQ(std::vector<int>(p, p + 4), c.pixelAt4x6);
    }
}

// A sink that places the picture pixel for pixel wants every stored pixel, one that prepares it
// two a dot: the decode shrinks no further than each allows.
TEST(ScaledDecode, ShrinksOnlyAsFarAsTheSinkAllows) {
    const struct {
        const char* what;
        // The size is as stored and both sides must be kept. Half of 4000 is 2000, which serves a
        // least width of 2000 but not of 2001; for 256 x 128 even an eighth, 500 x 375, is enough.
        PixelSize least;
        UINT scaledWidth;  // 0: no reduced decode
    } cases[] = {
        {"every stored pixel", {4000, 3000}, 0},
        {"two pixels a dot of 128 x 64", {256, 128}, 500},
        {"a little more than half", {2001, 10}, 0},
        {"half", {2000, 1500}, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeJpegFrame fake(4000, 3000, GUID_WICPixelFormat24bppBGR, true);
        const ComPtr<IWICBitmapFrameDecode> frame(&fake);
        const std::unique_ptr<PixelSource> source = ScaledDecodeOf(frame, 4000, 3000, c.least);
        if (c.scaledWidth == 0) {
            EXPECT_EQ(source, nullptr);
            continue;
        }
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->Width(), c.scaledWidth);
    }
}

// The same picture is reduced to 1000 x 750 in the first test, so the null here comes from the
// refused interface alone.
TEST(ScaledDecode, ACodecWithoutItGivesNone) {
    FakeJpegFrame fake(4000, 3000, GUID_WICPixelFormat24bppBGR, false);
    const ComPtr<IWICBitmapFrameDecode> frame(&fake);
    EXPECT_EQ(ScaledDecodeOf(frame, 4000, 3000, PreviewLeastSize(false)), nullptr);
}

}  // namespace
}  // namespace qelt::image::wic
