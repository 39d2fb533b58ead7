#include "image/decode/wic/WicPictureDecoder.h"

#include "image/decode/ExifOrientation.h"
#include "image/decode/FileStructure.h"
#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "image/decode/PictureWork.h"
#include "image/decode/PngClaims.h"
#include "image/decode/wic/BandedPicture.h"
#include "image/decode/wic/CodecMemory.h"
#include "image/decode/wic/ScaledDecode.h"
#include "support/windows/SystemText.h"

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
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

// A GIF's frames as a viewer shows them, laid in order on the logical screen, each first undoing
// the one before as that one's disposal says (none or 1: it stays, 2: its area clears, 3: what was
// under it comes back). Transparent where no frame has drawn.
class GifComposer final : public DecodedPicture {
public:
    explicit GifComposer(GifScreen screen) : w_(screen.Width), h_(screen.Height) {}

    // The canvas, and at most as much again for what a frame covered and for one frame's pixels;
    // empty, or why not.
    std::string Start() {
        if (std::string refusal; !memory_.Take(3 * static_cast<std::uint64_t>(w_) * h_ * 4, refusal)) return refusal;
        canvas_.assign(w_ * h_ * 4, 0);
        return {};
    }

    // Lays `frame` over the frames before it; empty, or why it failed.
    std::string Lay(IWICBitmapFrameDecode& frame) {
        UndoPrevious();
        const Area undone = previous_;
        ComPtr<IWICBitmapSource> converted;
        UINT fw = 0, fh = 0;
        HRESULT result = frame.GetSize(&fw, &fh);
        if (SUCCEEDED(result)) result = WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, &frame, &converted);
        if (FAILED(result)) return NotAPicture(result);
        ComPtr<IWICMetadataQueryReader> reader;
        frame.GetMetadataQueryReader(&reader);
        const std::size_t left = MetadataNumber(reader.Get(), L"/imgdesc/Left", 0);
        const std::size_t top = MetadataNumber(reader.Get(), L"/imgdesc/Top", 0);
        std::vector<BYTE> pixels(static_cast<std::size_t>(fw) * fh * 4);
        if (const HRESULT copied =
                converted->CopyPixels(nullptr, fw * 4, static_cast<UINT>(pixels.size()), pixels.data());
            FAILED(copied))
            return Damaged(copied);
        // The part of the frame that lies on the screen.
        previous_.Left = std::min(left, w_);
        previous_.Top = std::min(top, h_);
        previous_.Width = std::min<std::size_t>(fw, w_ - previous_.Left);
        previous_.Height = std::min<std::size_t>(fh, h_ - previous_.Top);
        changed_ = Union(undone, previous_);
        previousDisposal_ = MetadataNumber(reader.Get(), L"/grctlext/Disposal", 0);
        if (previousDisposal_ == 3) {
            under_.resize(previous_.Width * previous_.Height * 4);
            for (std::size_t y = 0; y < previous_.Height; ++y)
                std::copy_n(canvas_.data() + ((previous_.Top + y) * w_ + previous_.Left) * 4, previous_.Width * 4,
                            under_.data() + y * previous_.Width * 4);
        }
        for (std::size_t y = 0; y < previous_.Height; ++y) {
            const BYTE* in = pixels.data() + y * fw * 4;
            std::uint8_t* out = canvas_.data() + ((previous_.Top + y) * w_ + previous_.Left) * 4;
            for (std::size_t x = 0; x < previous_.Width; ++x, in += 4, out += 4) {
                if (in[3] == 0) continue;  // a transparent pixel shows what is under it
                out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3];
            }
        }
        return {};
    }

    int Width() const override { return static_cast<int>(w_); }
    int Height() const override { return static_cast<int>(h_); }
    const std::uint8_t* Row(int y) const override {
        return y < 0 || y >= Height() ? nullptr : canvas_.data() + static_cast<std::size_t>(y) * w_ * 4;
    }
    // What the last frame laid changed: its own area and the one it undid first.
    PixelArea Changed() const { return changed_; }

private:
    struct Area {
        std::size_t Left = 0, Top = 0, Width = 0, Height = 0;
    };
    static PixelArea Union(const Area& a, const Area& b) {
        const auto at = [](std::size_t v) { return static_cast<int>(v); };
        return {at(std::min(a.Left, b.Left)), at(std::min(a.Top, b.Top)),
                at(std::max(a.Left + a.Width, b.Left + b.Width)), at(std::max(a.Top + a.Height, b.Top + b.Height))};
    }

    void UndoPrevious() {
        for (std::size_t y = previous_.Top; y < previous_.Top + previous_.Height; ++y) {
            std::uint8_t* row = canvas_.data() + (y * w_ + previous_.Left) * 4;
            if (previousDisposal_ == 2) std::fill(row, row + previous_.Width * 4, std::uint8_t{0});
            if (previousDisposal_ == 3)
                std::copy_n(under_.data() + (y - previous_.Top) * previous_.Width * 4, previous_.Width * 4, row);
        }
    }

    std::size_t w_, h_;
    MemoryShare memory_;  // the canvas's share of the picture memory
    std::vector<std::uint8_t> canvas_;
    std::vector<std::uint8_t> under_;  // what the previous frame covered, for disposal 3
    Area previous_;
    unsigned previousDisposal_ = 0;
    PixelArea changed_;
};

// Frame `last` of a GIF composed over the frames before it; `frames`, the file's count, goes into
// the outcome.
Opened ComposedGifFrame(IWICBitmapDecoder& decoder, UINT last, GifScreen screen, int frames) {
    auto composer = std::make_unique<GifComposer>(screen);
    if (std::string refusal = composer->Start(); !refusal.empty()) return Failure(refusal, frames);
    for (UINT i = 0; i <= last; ++i) {
        ComPtr<IWICBitmapFrameDecode> frame;
        if (const HRESULT got = decoder.GetFrame(i, &frame); FAILED(got)) return Failure(NotAPicture(got), frames);
        if (std::string failed = composer->Lay(*frame.Get()); !failed.empty()) return Failure(failed, frames);
    }
    return {DecodeOutcome::Decoded(frames), std::move(composer)};
}

// What a file tells of itself before any codec sees it.
struct FileFacts {
    std::string Problem;       // what stands in the way of opening it as a picture; empty when nothing does
    unsigned Orientation = 1;  // the turn the file records
    wic::CodecHold Hold;       // what the codec will hold of the frame asked for
};

// A PNG header's claims, held to the limits the PNG decoder of the other builds holds them to.
std::string PngHeaderProblem(std::istream& stream) {
    char head[26] = {};
    stream.clear();
    stream.seekg(0);
    stream.read(head, sizeof head);
    const bool whole = stream.gcount() == sizeof head;
    stream.clear();
    const auto* h = reinterpret_cast<const unsigned char*>(head);
    if (!whole || std::memcmp(h, "\x89PNG\r\n\x1A\n", 8) != 0 || std::memcmp(h + 12, "IHDR", 4) != 0) return {};
    const auto be32 = [](const unsigned char* p) {
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    };
    return PngClaimProblem(be32(h + 16), be32(h + 20), h[24], h[25]);
}

// The size the headers claim for the frame, a GIF's frames' data, and a TIFF's pages, pieces,
// sides and samples, held to the limits the decoders of the other builds hold them to.
std::string ClaimProblem(const wic::CodecHold& hold) {
    const auto width = static_cast<std::int64_t>(hold.Width), height = static_cast<std::int64_t>(hold.Height);
    if (hold.Width * hold.Height > static_cast<std::uint64_t>(MaxPicturePixels))
        return TooManyPixelsText(width, height);
    if (!hold.Refusal.empty()) return hold.Refusal;
    if (hold.TiffPages > MaxTiffPages)
        return TooManyText("pages", MaxTiffPages, "it is damaged or made to stall readers");
    if (hold.TiffPieces > MaxTiffPieces)
        return TooManyText(hold.TiffTiled ? "tiles in a page" : "strips in a page", MaxTiffPieces,
                           hold.TiffTiled ? "saved with larger tiles it opens" : "saved with larger strips it opens");
    if (hold.TiffSamples == 0) return {};
    if (hold.Width > MaxPictureSide || hold.Height > MaxPictureSide) return SideTooLongText("TIFF", width, height);
    if (hold.TiffSamples > MaxInflatedBytes)
        return TooManyInflatedBytesText("TIFF", hold.TiffSamples) + "; saved with 8 bits a sample it opens";
    return {};
}

FileFacts Unfit(std::string problem) {
    FileFacts facts;
    facts.Problem = std::move(problem);
    return facts;
}

FileFacts FactsOf(const std::string& path, int frame) {
    FileFacts facts;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Unfit(SystemText(GetLastError()));
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Unfit("is a directory, not a picture file");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Unfit(SystemText(GetLastError()));
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK)
        facts.Problem = "is not a regular file";  // a device could block or never end
    else if (!GetFileSizeEx(file, &size))
        facts.Problem = SystemText(GetLastError());
    else if (size.QuadPart == 0)
        facts.Problem = "the file is empty";
    CloseHandle(file);
    if (!facts.Problem.empty()) return facts;
    const auto fileBytes = static_cast<std::uint64_t>(size.QuadPart);

    std::ifstream stream(path, std::ios::binary);
    if (!stream) return Unfit("the file cannot be read");
    // Some codecs allocate the whole picture as they open it: the header's claim decides first.
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    if (ClaimedSizeOf(stream, width, height) && width != 0 && height != 0 &&
        width * height > static_cast<std::uint64_t>(MaxPicturePixels))
        return Unfit(TooManyPixelsText(static_cast<std::int64_t>(width), static_cast<std::int64_t>(height)));
    if (std::string problem = PngHeaderProblem(stream); !problem.empty()) return Unfit(std::move(problem));
    facts.Hold = wic::CodecHoldOf(stream, frame);
    if (std::string problem = ClaimProblem(facts.Hold); !problem.empty()) return Unfit(std::move(problem));
    facts.Problem = StructureProblemOf(stream, fileBytes);
    if (facts.Problem.empty()) facts.Problem = JpegStructureProblemOf(stream);
    facts.Orientation = ExifOrientationOf(stream);
    return facts;
}

// A picture file opened through WIC, before any of its frames is read.
struct OpenedFile {
    std::shared_ptr<ComScope> Com;
    std::shared_ptr<MemoryShare> Held;  // the budget's share for what the codec holds, as long as any frame is open
    ComPtr<IWICBitmapDecoder> Decoder;
    int Frames = 1;
    unsigned ExifOrientation = 1;
    GUID Container{};
    bool Gif() const { return IsEqualGUID(Container, GUID_ContainerFormatGif); }
};

// Opens `path` into `file` for frame `frame` (wic::EveryFrame: all of them in turn); the failure
// to report, or nothing.
std::optional<Opened> OpenFile(const std::string& path, int frame, OpenedFile& file) {
    if (path.empty()) return Failure("no file name given");
    FileFacts facts = FactsOf(path, frame);
    if (!facts.Problem.empty()) return Failure(std::move(facts.Problem));
    file.ExifOrientation = facts.Orientation;
    // What a codec that decodes whole will hold, taken before it is asked for anything.
    file.Held = std::make_shared<MemoryShare>();
    if (std::string refusal; !file.Held->Take(facts.Hold.Bytes, refusal)) return Failure(std::move(refusal));

    file.Com = std::make_shared<ComScope>();
    if (!file.Com->Ready()) return Failure("the system's picture loader (COM) cannot start");
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
        return Failure("the system's picture loader (WIC) is not available");
    ComPtr<IWICStream> stream;
    if (FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromFilename(Wide(path).c_str(), GENERIC_READ)))
        return Failure("the file cannot be read");
    if (const HRESULT made =
            factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &file.Decoder);
        FAILED(made)) {
        // No codec of the system claims the file.
        Opened unclaimed = Failure(NotAPicture(made));
        unclaimed.Outcome.Unclaimed = true;
        return unclaimed;
    }
    UINT count = 0;
    file.Frames = SUCCEEDED(file.Decoder->GetFrameCount(&count)) && count > 1 ? static_cast<int>(count) : 1;
    if (FAILED(file.Decoder->GetContainerFormat(&file.Container))) file.Container = GUID{};
    return std::nullopt;
}

// Frame `frameNumber` of `file`, its header's claim checked before any pixel is decoded; the
// failure to report, or nothing.
std::optional<Opened> FrameOf(const OpenedFile& file, int frameNumber, ComPtr<IWICBitmapFrameDecode>& frame,
                              UINT& width, UINT& height) {
    if (frameNumber < 0 || frameNumber >= file.Frames)
        return Opened{DecodeOutcome::NoSuchFrame(frameNumber, file.Frames), nullptr};
    if (const HRESULT got = file.Decoder->GetFrame(static_cast<UINT>(frameNumber), &frame); FAILED(got))
        return Failure(NotAPicture(got));
    if (const HRESULT sized = frame->GetSize(&width, &height); FAILED(sized)) return Failure(NotAPicture(sized));
    if (width == 0 || height == 0) return Failure("the picture claims a size of " + PictureSizeText(width, height));
    if (static_cast<std::int64_t>(width) * height > MaxPicturePixels) return Failure(TooManyPixelsText(width, height));
    if (width > MaxPictureSide || height > MaxPictureSide) return Failure(SideTooLongText("picture", width, height));
    return std::nullopt;
}

// Whether a GIF's frame is shown composed on the screen: an animation's frames are often only the
// part that changed, placed somewhere on it.
bool Composed(GifScreen screen, int frameNumber, UINT width, UINT height) {
    return screen.Width != 0 && screen.Height != 0 &&
           (frameNumber > 0 || screen.Width != width || screen.Height != height);
}

// The frame as it is stored, its rows decoded a band at a time; a JPEG shrunk by its codec only as
// far as `sink` allows.
Opened StoredFrame(const OpenedFile& file, const ComPtr<IWICBitmapFrameDecode>& frame, UINT width, UINT height,
                   const RowSink& sink) {
    const Orientation orientation = Orientation::FromExif(file.ExifOrientation);
    std::unique_ptr<PixelSource> source;
    if (IsEqualGUID(file.Container, GUID_ContainerFormatJpeg)) {
        const RowLayout full{static_cast<int>(width), static_cast<int>(height), orientation};
        source = wic::ScaledDecodeOf(frame, width, height, sink.LeastSize(full));
    }
    if (!source) {
        ComPtr<IWICBitmapSource> converted;
        if (const HRESULT result = WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.Get(), &converted);
            FAILED(result))
            return Failure(NotAPicture(result));
        source = std::make_unique<ConvertedSource>(std::move(converted), width, height);
    }

    auto picture = std::make_unique<BandedPicture>(file.Com, std::move(source), orientation, file.Held);
    // Codecs find damage only while decoding; the last row takes a sequential one through the whole file.
    if (picture->Row(picture->Height() - 1) == nullptr) return Failure(Damaged(picture->Error()));
    return {DecodeOutcome::Decoded(file.Frames), std::move(picture)};
}

Opened Open(const std::string& path, int frameNumber, const RowSink& sink) {
    OpenedFile file;
    if (std::optional<Opened> failed = OpenFile(path, frameNumber, file)) return std::move(*failed);
    ComPtr<IWICBitmapFrameDecode> frame;
    UINT width = 0, height = 0;
    if (std::optional<Opened> failed = FrameOf(file, frameNumber, frame, width, height)) return std::move(*failed);
    if (!file.Gif()) return StoredFrame(file, frame, width, height, sink);

    // Read before the frames are composed: walking them may leave this frame's metadata behind.
    const int delayMs = GifDelayMs(*frame.Get());
    const GifScreen screen = GifScreenOf(*file.Decoder.Get());
    Opened opened;
    if (!Composed(screen, frameNumber, width, height))
        opened = StoredFrame(file, frame, width, height, sink);
    else if (static_cast<std::int64_t>(screen.Width) * screen.Height > MaxPicturePixels)
        return Failure(TooManyPixelsText(screen.Width, screen.Height));
    else
        opened = ComposedGifFrame(*file.Decoder.Get(), static_cast<UINT>(frameNumber), screen, file.Frames);
    opened.Outcome.DelayMs = delayMs;
    return opened;
}

// The picture's rows into `sink` as shown, a band at a time; only those the sink wants are copied
// out. With `changed`, the sink took the frame before and this one differs from it only there.
DecodeOutcome HandOver(const DecodedPicture& picture, RowSink& sink, int frames, const PixelArea* changed = nullptr) {
    const RowLayout layout{picture.Width(), picture.Height(), {}};
    if (changed != nullptr)
        sink.BeginChanged(layout, *changed);
    else
        sink.Begin(layout);
    for (int y = 0; y < picture.Height(); ++y) {
        if (!sink.Wants(y)) continue;
        const std::uint8_t* row = picture.Row(y);
        if (row == nullptr) {
            const auto* banded = dynamic_cast<const BandedPicture*>(&picture);
            return DecodeOutcome::Refused(
                banded != nullptr ? Damaged(banded->Error()) : TruncatedText("a row could not be read"), frames);
        }
        sink.Take(y, row);
    }
    return DecodeOutcome::Decoded(frames);
}

// Every frame of a GIF in order, each laid once over the frames before it on one screen.
DecodeOutcome DecodeGifFrames(const OpenedFile& file, GifScreen screen, RowSink& sink, const FrameDone& done) {
    if (static_cast<std::int64_t>(screen.Width) * screen.Height > MaxPicturePixels)
        return DecodeOutcome::Refused(TooManyPixelsText(screen.Width, screen.Height), file.Frames);
    GifComposer composer(screen);
    if (std::string refusal = composer.Start(); !refusal.empty()) return DecodeOutcome::Refused(refusal, file.Frames);
    bool composedBefore = false;  // the frame handed over before was the composed screen
    for (int k = 0; k < file.Frames; ++k) {
        ComPtr<IWICBitmapFrameDecode> frame;
        UINT width = 0, height = 0;
        if (std::optional<Opened> failed = FrameOf(file, k, frame, width, height)) return failed->Outcome;
        const int delayMs = GifDelayMs(*frame.Get());
        if (std::string failed = composer.Lay(*frame.Get()); !failed.empty())
            return DecodeOutcome::Refused(failed, file.Frames);
        DecodeOutcome handed;
        const bool composed = Composed(screen, k, width, height);
        if (composed) {
            const PixelArea changed = composer.Changed();
            handed = HandOver(composer, sink, file.Frames, composedBefore ? &changed : nullptr);
        } else {
            // As Decode shows it alone: the frame as stored.
            Opened stored = StoredFrame(file, frame, width, height, sink);
            handed = stored.Outcome.Ok ? HandOver(*stored.Picture, sink, file.Frames) : stored.Outcome;
        }
        if (!handed.Ok) return handed;
        composedBefore = composed;
        if (!done(k, delayMs)) break;
    }
    return DecodeOutcome::Decoded(file.Frames);
}

}  // namespace

DecodeOutcome WicPictureDecoder::Decode(const std::string& path, int frame, RowSink& sink) {
    Opened opened = Open(path, frame, sink);
    if (!opened.Outcome.Ok) return opened.Outcome;
    const DecodeOutcome handed = HandOver(*opened.Picture, sink, opened.Outcome.Frames);
    return handed.Ok ? opened.Outcome : handed;
}

DecodeOutcome WicPictureDecoder::DecodeFrames(const std::string& path, RowSink& sink, const FrameDone& done) {
    OpenedFile file;
    if (std::optional<Opened> failed = OpenFile(path, wic::EveryFrame, file)) return failed->Outcome;
    const GifScreen screen = file.Gif() ? GifScreenOf(*file.Decoder.Get()) : GifScreen{};
    if (screen.Width != 0 && screen.Height != 0) return DecodeGifFrames(file, screen, sink, done);
    // Frames that stand alone (a TIFF's pages) from the one open file.
    return DecodeEachFrame(done, [&](int k) {
        ComPtr<IWICBitmapFrameDecode> frame;
        UINT width = 0, height = 0;
        if (std::optional<Opened> failed = FrameOf(file, k, frame, width, height)) return failed->Outcome;
        Opened opened = StoredFrame(file, frame, width, height, sink);
        if (!opened.Outcome.Ok) return opened.Outcome;
        const DecodeOutcome handed = HandOver(*opened.Picture, sink, file.Frames);
        return handed.Ok ? opened.Outcome : handed;
    });
}

}  // namespace qelt::image
