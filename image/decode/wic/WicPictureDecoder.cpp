#include "image/decode/wic/WicPictureDecoder.h"

#include "image/decode/ExifOrientation.h"
#include "image/decode/FileStructure.h"
#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "image/decode/wic/BandedPicture.h"
#include "image/decode/wic/ScaledDecode.h"
#include "support/windows/SystemText.h"

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace qelt::image {

namespace {

using Microsoft::WRL::ComPtr;
using support::windows::SystemText;
using wic::BandedPicture;
using wic::ComScope;
using wic::PixelSource;

// WIC's reason for a failure, in words; the system's own text, or the code, for the others.
std::string WicReason(HRESULT result) {
    switch (result) {
        case WINCODEC_ERR_COMPONENTNOTFOUND:
            return "no codec of this system reads its format";
        case WINCODEC_ERR_UNKNOWNIMAGEFORMAT:
            return "its format is unknown";
        case WINCODEC_ERR_BADHEADER:
            return "its header is broken";
        case WINCODEC_ERR_BADIMAGE:
            return "its picture data is broken";
        case WINCODEC_ERR_BADSTREAMDATA:
            return "its data is broken";
        case WINCODEC_ERR_STREAMREAD:
        case HRESULT_FROM_WIN32(ERROR_HANDLE_EOF):
            return "the data ends before the picture does";
        case WINCODEC_ERR_FRAMEMISSING:
            return "a frame is missing";
        case WINCODEC_ERR_IMAGESIZEOUTOFRANGE:
            return "its size is beyond what the codec reads";
        case WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT:
            return "its pixel format cannot be converted";
        case WINCODEC_ERR_UNSUPPORTEDOPERATION:
            return "the codec does not support it";
        case E_OUTOFMEMORY:
            return "the codec ran out of memory";
        default:
            break;
    }
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    const std::string text = SystemText(static_cast<unsigned long>(result));
    return text.empty() ? std::string("WIC error ") + code : text + " (" + code + ")";
}

std::string NotAPicture(HRESULT result) { return "not a picture Windows can read (" + WicReason(result) + ")"; }
std::string Damaged(HRESULT result) { return TruncatedText(WicReason(result)); }

// A frame opened and checked: what the decoder reports and, on success, its rows to hand out.
struct Opened {
    DecodeOutcome Outcome;
    std::unique_ptr<DecodedPicture> Picture;
};

Opened Failure(std::string reason, int frames = 1) {
    return {DecodeOutcome::Refused(std::move(reason), frames), nullptr};
}

std::wstring Wide(const std::string& ansi) {
    const int length = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide.data(), length);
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

// A picture held whole in memory: an animation's frame composed over the frames before it.
class ComposedPicture final : public DecodedPicture {
public:
    ComposedPicture(int width, int height, std::vector<std::uint8_t> rgba, std::unique_ptr<MemoryShare> memory)
        : width_(width), height_(height), rgba_(std::move(rgba)), memory_(std::move(memory)) {}
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    const std::uint8_t* Row(int y) const override {
        return y < 0 || y >= height_
                   ? nullptr
                   : rgba_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) * 4;
    }

private:
    int width_, height_;
    std::vector<std::uint8_t> rgba_;
    std::unique_ptr<MemoryShare> memory_;  // the canvas's share of the picture memory
};

// A number from a metadata reader, `fallback` when it has none.
unsigned MetadataNumber(IWICMetadataQueryReader* reader, const wchar_t* name, unsigned fallback) {
    if (reader == nullptr) return fallback;
    PROPVARIANT value;
    PropVariantInit(&value);
    if (FAILED(reader->GetMetadataByName(name, &value))) return fallback;
    unsigned number = fallback;
    if (value.vt == VT_UI1)
        number = value.bVal;
    else if (value.vt == VT_UI2)
        number = value.uiVal;
    PropVariantClear(&value);
    return number;
}

// A GIF frame's delay from its control block in milliseconds, -1 without one.
int GifDelayMs(IWICBitmapFrameDecode& frame) {
    ComPtr<IWICMetadataQueryReader> reader;
    if (FAILED(frame.GetMetadataQueryReader(&reader))) return -1;
    constexpr unsigned None = 0x10000;  // beyond any 16-bit delay
    const unsigned delay = MetadataNumber(reader.Get(), L"/grctlext/Delay", None);
    return delay == None ? -1 : static_cast<int>(delay) * 10;
}

struct GifScreen {
    UINT Width = 0, Height = 0;
};

// The logical screen a GIF's frames are placed on; empty when the decoder does not say.
GifScreen GifScreenOf(IWICBitmapDecoder& decoder) {
    ComPtr<IWICMetadataQueryReader> reader;
    if (FAILED(decoder.GetMetadataQueryReader(&reader))) return {};
    return {MetadataNumber(reader.Get(), L"/logscrdesc/Width", 0),
            MetadataNumber(reader.Get(), L"/logscrdesc/Height", 0)};
}

// Frame `last` of a GIF as a viewer shows it: the frames up to it placed on the logical screen,
// each first undoing the one before as that one's disposal says (none or 1: it stays, 2: its area
// clears, 3: what was under it comes back). Transparent where no frame has drawn; `frames`, the
// file's count, goes into the outcome.
Opened ComposedGifFrame(IWICBitmapDecoder& decoder, UINT last, GifScreen screen, int frames) {
    const std::size_t w = screen.Width, h = screen.Height;
    // The canvas, and at most as much again for what a frame covered and for one frame's pixels.
    auto memory = std::make_unique<MemoryShare>();
    if (std::string refusal; !memory->Take(3 * static_cast<std::uint64_t>(w) * h * 4, refusal))
        return Failure(refusal, frames);
    std::vector<std::uint8_t> canvas(w * h * 4, 0);
    std::vector<std::uint8_t> under;  // what the previous frame covered, for disposal 3
    struct Area {
        std::size_t Left = 0, Top = 0, Width = 0, Height = 0;
    } previous;
    unsigned previousDisposal = 0;
    for (UINT i = 0; i <= last; ++i) {
        // Undo the previous frame as it asked.
        for (std::size_t y = previous.Top; y < previous.Top + previous.Height; ++y) {
            std::uint8_t* row = canvas.data() + (y * w + previous.Left) * 4;
            if (previousDisposal == 2) std::fill(row, row + previous.Width * 4, std::uint8_t{0});
            if (previousDisposal == 3)
                std::copy_n(under.data() + (y - previous.Top) * previous.Width * 4, previous.Width * 4, row);
        }
        ComPtr<IWICBitmapFrameDecode> frame;
        ComPtr<IWICBitmapSource> converted;
        UINT fw = 0, fh = 0;
        HRESULT result = decoder.GetFrame(i, &frame);
        if (SUCCEEDED(result)) result = frame->GetSize(&fw, &fh);
        if (SUCCEEDED(result)) result = WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.Get(), &converted);
        if (FAILED(result)) return Failure(NotAPicture(result), frames);
        ComPtr<IWICMetadataQueryReader> reader;
        frame->GetMetadataQueryReader(&reader);
        const std::size_t left = MetadataNumber(reader.Get(), L"/imgdesc/Left", 0);
        const std::size_t top = MetadataNumber(reader.Get(), L"/imgdesc/Top", 0);
        std::vector<BYTE> pixels(static_cast<std::size_t>(fw) * fh * 4);
        if (const HRESULT copied =
                converted->CopyPixels(nullptr, fw * 4, static_cast<UINT>(pixels.size()), pixels.data());
            FAILED(copied))
            return Failure(Damaged(copied), frames);
        // The part of the frame that lies on the screen.
        previous.Left = std::min(left, w);
        previous.Top = std::min(top, h);
        previous.Width = std::min<std::size_t>(fw, w - previous.Left);
        previous.Height = std::min<std::size_t>(fh, h - previous.Top);
        previousDisposal = MetadataNumber(reader.Get(), L"/grctlext/Disposal", 0);
        if (previousDisposal == 3) {
            under.resize(previous.Width * previous.Height * 4);
            for (std::size_t y = 0; y < previous.Height; ++y)
                std::copy_n(canvas.data() + ((previous.Top + y) * w + previous.Left) * 4, previous.Width * 4,
                            under.data() + y * previous.Width * 4);
        }
        for (std::size_t y = 0; y < previous.Height; ++y) {
            const BYTE* in = pixels.data() + y * fw * 4;
            std::uint8_t* out = canvas.data() + ((previous.Top + y) * w + previous.Left) * 4;
            for (std::size_t x = 0; x < previous.Width; ++x, in += 4, out += 4) {
                if (in[3] == 0) continue;  // a transparent pixel shows what is under it
                out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3];
            }
        }
    }
    return {DecodeOutcome::Decoded(frames), std::make_unique<ComposedPicture>(static_cast<int>(w), static_cast<int>(h),
                                                                              std::move(canvas), std::move(memory))};
}

// What stands in the way of opening `path` as a picture file, empty when nothing does; else
// `orientation` gets the turn the file records.
std::string FileProblemOf(const std::string& path, unsigned& orientation) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return SystemText(GetLastError());
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "is a directory, not a picture file";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return SystemText(GetLastError());
    std::string problem;
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK)
        problem = "is not a regular file";  // a device could block or never end
    else if (!GetFileSizeEx(file, &size))
        problem = SystemText(GetLastError());
    else if (size.QuadPart == 0)
        problem = "the file is empty";
    CloseHandle(file);
    if (!problem.empty()) return problem;

    std::ifstream stream(path, std::ios::binary);
    if (!stream) return "the file cannot be read";
    // Some codecs allocate the whole picture as they open it: the header's claim decides first.
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    if (ClaimedSizeOf(stream, width, height) && width != 0 && height != 0 &&
        width * height > static_cast<std::uint64_t>(MaxPicturePixels))
        return TooManyPixelsText(static_cast<std::int64_t>(width), static_cast<std::int64_t>(height));
    problem = StructureProblemOf(stream, static_cast<std::uint64_t>(size.QuadPart));
    if (problem.empty()) problem = JpegStructureProblemOf(stream);
    orientation = ExifOrientationOf(stream);
    return problem;
}

Opened Open(const std::string& path, int frameNumber) {
    if (path.empty()) return Failure("no file name given");
    unsigned exifOrientation = 1;
    if (std::string problem = FileProblemOf(path, exifOrientation); !problem.empty())
        return Failure(std::move(problem));

    auto com = std::make_shared<ComScope>();
    if (!com->Ready()) return Failure("the system's picture loader (COM) cannot start");
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
        return Failure("the system's picture loader (WIC) is not available");
    ComPtr<IWICStream> stream;
    if (FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromFilename(Wide(path).c_str(), GENERIC_READ)))
        return Failure("the file cannot be read");
    ComPtr<IWICBitmapDecoder> decoder;
    if (const HRESULT made =
            factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder);
        FAILED(made)) {
        // No codec of the system claims the file.
        Opened unclaimed = Failure(NotAPicture(made));
        unclaimed.Outcome.Unclaimed = true;
        return unclaimed;
    }
    UINT count = 0;
    const int frames = SUCCEEDED(decoder->GetFrameCount(&count)) && count > 1 ? static_cast<int>(count) : 1;
    if (frameNumber < 0 || frameNumber >= frames) return {DecodeOutcome::NoSuchFrame(frameNumber, frames), nullptr};
    ComPtr<IWICBitmapFrameDecode> frame;
    if (const HRESULT got = decoder->GetFrame(static_cast<UINT>(frameNumber), &frame); FAILED(got))
        return Failure(NotAPicture(got));

    // The header's claim decides before any pixel is decoded.
    UINT width = 0;
    UINT height = 0;
    if (const HRESULT sized = frame->GetSize(&width, &height); FAILED(sized)) return Failure(NotAPicture(sized));
    if (width == 0 || height == 0) return Failure("the picture claims a size of " + PictureSizeText(width, height));
    if (static_cast<std::int64_t>(width) * height > MaxPicturePixels) return Failure(TooManyPixelsText(width, height));

    GUID container{};
    const bool gif =
        SUCCEEDED(decoder->GetContainerFormat(&container)) && IsEqualGUID(container, GUID_ContainerFormatGif);
    // Read before the frames are composed: walking them may leave this frame's metadata behind.
    const int delayMs = gif ? GifDelayMs(*frame.Get()) : -1;
    if (gif) {
        // An animation's frames are often only the part that changed, placed somewhere on the screen.
        const GifScreen screen = GifScreenOf(*decoder.Get());
        if (screen.Width != 0 && screen.Height != 0 &&
            (frameNumber > 0 || screen.Width != width || screen.Height != height)) {
            if (static_cast<std::int64_t>(screen.Width) * screen.Height > MaxPicturePixels)
                return Failure(TooManyPixelsText(screen.Width, screen.Height));
            Opened composed = ComposedGifFrame(*decoder.Get(), static_cast<UINT>(frameNumber), screen, frames);
            composed.Outcome.DelayMs = delayMs;
            return composed;
        }
    }

    const Orientation orientation = Orientation::FromExif(exifOrientation);
    std::unique_ptr<PixelSource> source;
    if (IsEqualGUID(container, GUID_ContainerFormatJpeg))
        source = wic::ScaledDecodeOf(frame, width, height, orientation.Transposed);
    if (!source) {
        ComPtr<IWICBitmapSource> converted;
        if (const HRESULT result = WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.Get(), &converted);
            FAILED(result))
            return Failure(NotAPicture(result));
        source = std::make_unique<ConvertedSource>(std::move(converted), width, height);
    }

    auto picture = std::make_unique<BandedPicture>(std::move(com), std::move(source), orientation);
    // Codecs find damage only while decoding; the last row takes a sequential one through the whole file.
    if (picture->Row(picture->Height() - 1) == nullptr) return Failure(Damaged(picture->Error()));
    DecodeOutcome decoded = DecodeOutcome::Decoded(frames);
    decoded.DelayMs = delayMs;
    return {decoded, std::move(picture)};
}

}  // namespace

DecodeOutcome WicPictureDecoder::Decode(const std::string& path, int frame, RowSink& sink) {
    Opened opened = Open(path, frame);
    if (!opened.Outcome.Ok) return opened.Outcome;
    // The rows come out as shown, a band at a time; only those the sink wants are copied out.
    const DecodedPicture& picture = *opened.Picture;
    sink.Begin({picture.Width(), picture.Height(), {}});
    for (int y = 0; y < picture.Height(); ++y) {
        if (!sink.Wants(y)) continue;
        const std::uint8_t* row = picture.Row(y);
        if (row == nullptr) {
            const auto* banded = dynamic_cast<const BandedPicture*>(&picture);
            return DecodeOutcome::Refused(
                banded != nullptr ? Damaged(banded->Error()) : TruncatedText("a row could not be read"),
                opened.Outcome.Frames);
        }
        sink.Take(y, row);
    }
    return opened.Outcome;
}

}  // namespace qelt::image
