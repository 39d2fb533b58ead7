/*
 * Loads one frame of a picture file through the Windows Imaging Component. The path is first
 * checked with plain file calls and by reading the file's own header, and only then does WIC open
 * it. The chosen frame is wrapped in a pixel source that yields 32-bit BGRA, either from the
 * codec's own reduced JPEG decode or from WIC's converter. BandedPicture takes that source
 * together with the recorded turn and the COM scope. Each step that fails ends the load with a
 * result that carries a text for the user.
 */
#include "image/wic/WicPictureDecoder.h"

#include "image/ExifOrientation.h"
#include "image/FileStructure.h"
#include "image/PictureLimits.h"
#include "image/wic/BandedPicture.h"
#include "image/wic/SourceTransform.h"

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <fstream>
#include <string>
#include <vector>

namespace qelt::image {

namespace {

using Microsoft::WRL::ComPtr;
using wic::BandedPicture;
using wic::ComScope;
using wic::Orientation;
using wic::PixelSource;

const char* const NotAPicture = "not a picture Windows can read (unsupported or corrupt)";

DecodeResult Failure(std::string reason) {
    DecodeResult result;
    result.Error = std::move(reason);
    return result;
}

// The system's own text for an error code, without its line end.
std::string SystemText(DWORD code) {
    char* text = nullptr;
    // With the allocate flag the system writes a pointer to its own buffer into text, hence the
    // cast; that buffer must go back through LocalFree.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // A code the system has no text for gives length 0 and is shown by number; text is then still
    // null, which LocalFree accepts.
    std::string result = length ? std::string(text, length) : "error " + std::to_string(code);
    LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' ')) result.pop_back();
    return result;
}

// Reads the path in the system's ANSI code page, as the A functions in FileProblemOf do, so both
// open the same file. Empty when the conversion fails.
std::wstring Wide(const std::string& ansi) {
    const int length = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide.data(), length);
    // The length of -1 makes the call count and write the closing zero, which must not stay in the
    // wstring as a character.
    wide.pop_back();
    return wide;
}

// The whole frame, through WIC's converter to 32-bit BGRA.
class ConvertedSource final : public PixelSource {
public:
    ConvertedSource(ComPtr<IWICBitmapSource> source, UINT width, UINT height)
        : source_(std::move(source)), width_(width), height_(height) {}
    UINT Width() const override { return width_; }
    UINT Height() const override { return height_; }
    HRESULT Copy(const WICRect& rect, UINT stride, UINT bufferSize, BYTE* buffer) override {
        return source_->CopyPixels(&rect, stride, bufferSize, buffer);
    }

private:
    ComPtr<IWICBitmapSource> source_;
    UINT width_, height_;
};

// The frame decoded at a reduced size by the codec itself, in whichever of the formats below it
// gives; the pixels are widened to BGRA here.
class ScaledSource final : public PixelSource {
public:
    enum class Layout { Bgra, Bgrx, Bgr, Gray };
    ScaledSource(ComPtr<IWICBitmapFrameDecode> frame, ComPtr<wic::SourceTransform> transform, UINT width, UINT height,
                 WICPixelFormatGUID format, Layout layout)
        : frame_(std::move(frame)), transform_(std::move(transform)), width_(width), height_(height), format_(format),
          layout_(layout) {}
    UINT Width() const override { return width_; }
    UINT Height() const override { return height_; }
    HRESULT Copy(const WICRect& rect, UINT stride, UINT bufferSize, BYTE* buffer) override {
        if (layout_ == Layout::Bgra || layout_ == Layout::Bgrx) {
            const HRESULT hr = transform_->CopyPixels(&rect, width_, height_, &format_, WICBitmapTransformRotate0,
                                                      stride, bufferSize, buffer);
            // The fourth byte of 32bppBGR carries no alpha, so it is set here.
            if (SUCCEEDED(hr) && layout_ == Layout::Bgrx) Opaque(rect, stride, buffer);
            return hr;
        }
        const UINT bytes = layout_ == Layout::Bgr ? 3 : 1;
        // Rows in scratch_ are padded to whole multiples of 4 bytes: 5 pixels of BGR take 15 bytes
        // and get 16.
        const UINT narrow = (static_cast<UINT>(rect.Width) * bytes + 3) / 4 * 4;
        scratch_.resize(static_cast<std::size_t>(narrow) * static_cast<UINT>(rect.Height));
        const HRESULT hr = transform_->CopyPixels(&rect, width_, height_, &format_, WICBitmapTransformRotate0, narrow,
                                                  static_cast<UINT>(scratch_.size()), scratch_.data());
        if (FAILED(hr)) return hr;
        for (INT y = 0; y < rect.Height; ++y) {
            const BYTE* in = scratch_.data() + static_cast<std::size_t>(y) * narrow;
            BYTE* out = buffer + static_cast<std::size_t>(y) * stride;
            for (INT x = 0; x < rect.Width; ++x, in += bytes, out += 4) {
                out[0] = in[0];
                // Grey has one byte a pixel, so all three colours read index 0.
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
    ComPtr<wic::SourceTransform> transform_;
    UINT width_, height_;
    WICPixelFormatGUID format_;
    Layout layout_;
    // Kept between calls so that bands of one size allocate once; calls of Copy on one object must
    // therefore not overlap.
    std::vector<BYTE> scratch_;
};

// The codec's own reduced decode of a large JPEG; null where it offers none.
std::unique_ptr<PixelSource> ScaledDecodeOf(const ComPtr<IWICBitmapFrameDecode>& frame, UINT width, UINT height,
                                            bool transposed) {
    // The divisor is chosen from the size as shown, so a quarter turn swaps the sides first.
    const int divisor = transposed ? ReducedJpegDivisor(height, width) : ReducedJpegDivisor(width, height);
    if (divisor == 1) return nullptr;
    ComPtr<wic::SourceTransform> transform;
    if (FAILED(frame->QueryInterface(wic::IID_SourceTransform, reinterpret_cast<void**>(transform.GetAddressOf()))))
        return nullptr;
    // A request rounded down, such as 1000 for 4001 at a divisor of 4; GetClosestSize replaces it
    // with a size the codec can give.
    UINT scaledWidth = width / static_cast<UINT>(divisor);
    UINT scaledHeight = height / static_cast<UINT>(divisor);
    if (FAILED(transform->GetClosestSize(&scaledWidth, &scaledHeight))) return nullptr;
    // Unless both sides shrink, the caller falls back to the full decode.
    if (scaledWidth == 0 || scaledHeight == 0 || scaledWidth >= width || scaledHeight >= height) return nullptr;

    // Goes in as the format wished for and comes out as the nearest one the codec offers, which
    // may have no alpha or no colour.
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    if (FAILED(transform->GetClosestPixelFormat(&format))) return nullptr;
    ScaledSource::Layout layout;
    if (IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) layout = ScaledSource::Layout::Bgra;
    else if (IsEqualGUID(format, GUID_WICPixelFormat32bppBGR)) layout = ScaledSource::Layout::Bgrx;
    else if (IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) layout = ScaledSource::Layout::Bgr;
    else if (IsEqualGUID(format, GUID_WICPixelFormat8bppGray)) layout = ScaledSource::Layout::Gray;
    else return nullptr;  // CMYK and the like: the converter's full decode handles them
    return std::make_unique<ScaledSource>(frame, std::move(transform), scaledWidth, scaledHeight, format, layout);
}

// What stands in the way of opening `path` as a picture file, empty when nothing does; else
// `orientation` gets the turn the file records.
std::string FileProblemOf(const std::string& path, unsigned& orientation) {
    // The attributes come first, as a folder would otherwise fail at CreateFileA with a misleading
    // access error.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return SystemText(GetLastError());
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "is a directory, not a picture file";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return SystemText(GetLastError());
    std::string problem;
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK) problem = "is not a regular file";  // a device could block or never end
    else if (!GetFileSizeEx(file, &size)) problem = SystemText(GetLastError());
    else if (size.QuadPart == 0) problem = "the file is empty";
    // Any error text is already made by now, since closing may change the last error code.
    CloseHandle(file);
    if (!problem.empty()) return problem;

    std::ifstream stream(path, std::ios::binary);
    if (!stream) return "the file cannot be read";
    // Some codecs allocate the whole picture as they open it: the header's claim decides first.
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    // A header without a readable size, or with a side of 0, passes here; Load judges the size WIC
    // reports.
    if (ClaimedSizeOf(stream, width, height) && width != 0 && height != 0 &&
        width * height > static_cast<std::uint64_t>(MaxPicturePixels))
        return TooManyPixelsText(static_cast<std::int64_t>(width), static_cast<std::int64_t>(height));
    problem = StructureProblemOf(stream, static_cast<std::uint64_t>(size.QuadPart));
    // The JPEG check runs only if the general one found nothing, so the first problem is the one
    // told.
    if (problem.empty()) problem = JpegStructureProblemOf(stream);
    orientation = ExifOrientationOf(stream);
    return problem;
}

}  // namespace

DecodeResult WicPictureDecoder::Load(const std::string& path, int frameNumber) {
    if (path.empty()) return Failure("no file name given");
    unsigned exifOrientation = 1;
    if (std::string problem = FileProblemOf(path, exifOrientation); !problem.empty()) return Failure(std::move(problem));

    // Locals are destroyed in reverse order, so while the scope is still held here, the interface
    // pointers below are released before COM is closed.
    auto com = std::make_shared<ComScope>();
    if (!com->Ready()) return Failure("the system's picture loader (COM) cannot start");
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
        return Failure("the system's picture loader (WIC) is not available");
    ComPtr<IWICStream> stream;
    if (FAILED(factory->CreateStream(&stream)) || FAILED(stream->InitializeFromFilename(Wide(path).c_str(), GENERIC_READ)))
        return Failure("the file cannot be read");
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder)))
        return Failure(NotAPicture);
    UINT count = 0;
    // A count that cannot be read, or is 0, is taken as 1, so frame 0 can still be tried.
    const int frames = SUCCEEDED(decoder->GetFrameCount(&count)) && count > 1 ? static_cast<int>(count) : 1;
    if (frameNumber < 0 || frameNumber >= frames) {
        DecodeResult past = Failure(FramePastTheLastText(frameNumber, frames));
        // The count goes along with the failure, so a caller can tell how many frames there are.
        past.Frames = frames;
        return past;
    }
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(static_cast<UINT>(frameNumber), &frame))) return Failure(NotAPicture);

    // The header's claim decides before any pixel is decoded.
    UINT width = 0;
    UINT height = 0;
    if (FAILED(frame->GetSize(&width, &height))) return Failure(NotAPicture);
    if (width == 0 || height == 0) return Failure("the picture claims a size of " + PictureSizeText(width, height));
    // Widened before multiplying: 70000 x 70000 is 4900000000, which does not fit the 32 bits of a
    // UINT. This is the chosen frame's own size, which the header check in FileProblemOf need not
    // have seen.
    if (static_cast<std::int64_t>(width) * height > MaxPicturePixels) return Failure(TooManyPixelsText(width, height));

    const Orientation orientation = Orientation::FromExif(exifOrientation);
    GUID container{};
    std::unique_ptr<PixelSource> source;
    // Only JPEG is tried at a reduced size; for other containers, or when the codec declines,
    // source stays null and the converter takes over.
    if (SUCCEEDED(decoder->GetContainerFormat(&container)) && IsEqualGUID(container, GUID_ContainerFormatJpeg))
        source = ScaledDecodeOf(frame, width, height, orientation.Transposed);
    if (!source) {
        ComPtr<IWICBitmapSource> converted;
        if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.Get(), &converted)))
            return Failure(NotAPicture);
        source = std::make_unique<ConvertedSource>(std::move(converted), width, height);
    }

    // The picture takes the COM scope along, since its source goes on holding WIC objects after
    // Load returns.
    auto picture = std::make_unique<BandedPicture>(std::move(com), std::move(source), orientation);
    // Codecs find damage only while decoding; the last row takes a sequential one through the whole file.
    if (picture->Row(picture->Height() - 1) == nullptr)
        return Failure("the file is truncated or corrupt");
    DecodeResult result;
    result.Picture = std::move(picture);
    result.Frames = frames;
    return result;
}

}  // namespace qelt::image
