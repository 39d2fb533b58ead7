#include "play/mediafoundation/VideoFrames.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "play/RgbaFrame.h"
#include "play/mediafoundation/FrameLayouts.h"
#include "play/mediafoundation/SystemMedia.h"

#include <mfapi.h>
#include <mferror.h>
#include <wrl/client.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

namespace qelt::play {

namespace {

using mediafoundation::FramePlanes;
using mediafoundation::MediaReason;
using mediafoundation::PixelLayout;
using Microsoft::WRL::ComPtr;

constexpr DWORD VideoStream = static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM);
constexpr double TicksPerSecond = 10'000'000;  // Media Foundation's times are in 100 ns

// Wine's reader never returns from some cut-short files (an MKV of its first 3000 bytes): the
// opening gets this long on a thread of its own before the file is refused.
constexpr auto OpenWait = std::chrono::seconds(10);

// The decoder keeps reference frames beside the one it hands out: a video is held to the budget
// pictures have, counting this many frames of its size.
constexpr std::uint64_t FramesHeld = 8;

// The layouts asked of the reader, its video processor's own first; the YUV ones are what a
// reader without that processor (Wine's) hands out as its decoders make them.
struct Layout {
    const GUID* Subtype;
    PixelLayout Pixels;
};
// clang-format off
const Layout Layouts[] = {
    {&MFVideoFormat_RGB32, PixelLayout::Bgrx},
    {&MFVideoFormat_RGB24, PixelLayout::Bgr},
    {&MFVideoFormat_NV12, PixelLayout::Nv12},
    {&MFVideoFormat_I420, PixelLayout::I420},
    {&MFVideoFormat_IYUV, PixelLayout::I420},
    {&MFVideoFormat_YV12, PixelLayout::Yv12},
    {&MFVideoFormat_YUY2, PixelLayout::Yuy2},
};
// clang-format on

bool IsYuv(PixelLayout pixels) { return pixels != PixelLayout::Bgrx && pixels != PixelLayout::Bgr; }

const Layout* LayoutOf(const GUID& subtype) {
    for (const Layout& layout : Layouts)
        if (*layout.Subtype == subtype) return &layout;
    return nullptr;
}

// A subtype's four characters where it has them (H264, VP80), else its first number.
std::string SubtypeName(const GUID& subtype) {
    std::string name;
    for (int shift = 0; shift < 32; shift += 8) {
        const char c = static_cast<char>((subtype.Data1 >> shift) & 0xFF);
        if (c < ' ' || c > '~') {
            char number[16];
            std::snprintf(number, sizeof number, "%08lX", static_cast<unsigned long>(subtype.Data1));
            return number;
        }
        name += c;
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// What a system that finds no decoder for a video needs.
constexpr const char* DecoderHint =
    "; a video in it needs a decoder installed (on Windows the codec's extension from the Microsoft Store, "
    "under Wine GStreamer's plugins such as gstreamer1.0-libav)";

bool NoDecoder(HRESULT result) {
    return result == MF_E_TOPO_CODEC_NOT_FOUND || result == MF_E_UNSUPPORTED_BYTESTREAM_TYPE ||
           result == MF_E_INVALIDMEDIATYPE;
}

std::wstring FullPath(const std::string& path) {
    const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(length, 1)), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return wide;
    std::wstring full(size, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    full.resize(written);
    return full;
}

// COM for the reader on this thread; the thread that reads ahead joins the same apartment.
class ComScope {
public:
    ComScope() : owned_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
    ~ComScope() {
        if (owned_) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool owned_;
};

// Seconds as a note says them.
std::string SecondsText(LONGLONG ticks) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(ticks) / TicksPerSecond);
    return text;
}

class VideoFrames final : public FrameSource {
public:
    bool Open(const VideoChoice& choice, std::string& error);
    ReadResult Next(Frame& frame, std::string& error) override;
    bool Rewind() override;
    std::string Note() const override;

private:
    bool CreateReader(std::string& error);
    // The reader made for `path`, or the reason it was not; `error` set when it took too long.
    HRESULT OpenedWithin(const std::wstring& path, const ComPtr<IMFAttributes>& attributes, std::string& error);
    bool CheckSize(std::string& error);
    bool ChooseLayout(std::string& error);
    bool ReadLayout(std::string& error);
    void ReadLength();
    bool FindOrigin(std::string& error);
    bool Seek(double seconds);
    bool SeekTicks(LONGLONG time);
    // The next sample, or none at the end (`ended`) or on a failure (`failure` set).
    ComPtr<IMFSample> ReadSample(LONGLONG& time, bool& ended, HRESULT& failure);
    // The next sample where the stream ended before the file does, read on past the part that
    // did not decode; none at the file's end.
    ComPtr<IMFSample> ReadPastDamage(LONGLONG& time, bool& ended, HRESULT& failure);
    void Passed(LONGLONG from, LONGLONG to);
    LONGLONG FrameTicks() const { return static_cast<LONGLONG>(std::llround(frameSeconds_ * TicksPerSecond)); }
    bool Scale(IMFSample& sample, std::string& error);

    ComScope com_;
    const mediafoundation::SystemMedia* media_ = nullptr;
    VideoChoice choice_;
    ComPtr<IMFSourceReader> reader_;
    image::MemoryShare memory_;             // the decoder's frames
    image::MemoryShare outputMemory_;       // the frames in the layout handed out
    const Layout* nativeLayout_ = nullptr;  // the stream's own, where it is one of ours
    FramePlanes planes_;
    double frameSeconds_ = 1.0 / 25;
    LONGLONG origin_ = 0;      // the first sample's time, which the play counts from
    LONGLONG length_ = 0;      // the file's duration; 0 where it does not say
    bool videoAlone_ = false;  // no other stream, so the file's duration is the video's
    LONGLONG reached_ = 0;     // where the last sample handed out ends
    struct Span {
        LONGLONG From, To;  // To 0: to the end
    };
    std::vector<Span> passed_;   // parts of the file that gave no frame
    ComPtr<IMFSample> pending_;  // a sample read ahead and not yet handed out
    LONGLONG pendingTime_ = 0;
    long long index_ = 0;
    int decodedFrames_ = 0;
    std::string note_;
    mediafoundation::FrameScaler scaler_;
    RgbaFrame scaled_;
};

HRESULT VideoFrames::OpenedWithin(const std::wstring& path, const ComPtr<IMFAttributes>& attributes,
                                  std::string& error) {
    struct Opening {
        ComPtr<IMFSourceReader> Reader;
        std::promise<HRESULT> Result;
    };
    auto opening = std::make_shared<Opening>();
    std::future<HRESULT> result = opening->Result.get_future();
    // A thread left waiting when the play gives up ends with the process.
    std::thread([media = media_, path, attributes, opening] {
        const ComScope com;
        opening->Result.set_value(media->CreateSourceReaderFromURL(path.c_str(), attributes.Get(), &opening->Reader));
    }).detach();
    if (result.wait_for(OpenWait) != std::future_status::ready) {
        error = "the file did not open within " + std::to_string(OpenWait.count()) +
                " s: Media Foundation's reader found no end to it (a cut-short or broken file)";
        return E_FAIL;
    }
    reader_ = opening->Reader;
    return result.get();
}

bool VideoFrames::CreateReader(std::string& error) {
    ComPtr<IMFAttributes> attributes;
    if (FAILED(media_->CreateAttributes(&attributes, 1)) ||
        FAILED(attributes->SetUINT32(MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING, TRUE))) {
        error = "Media Foundation cannot set up a reader";
        return false;
    }
    const HRESULT made = OpenedWithin(FullPath(choice_.Path), attributes, error);
    if (!error.empty()) return false;
    if (FAILED(made)) {
        error = "neither a picture nor a video Qelt can read (" + MediaReason(made) + ")" +
                (NoDecoder(made) ? DecoderHint : "");
        return false;
    }
    reader_->SetStreamSelection(static_cast<DWORD>(MF_SOURCE_READER_ALL_STREAMS), FALSE);
    if (FAILED(reader_->SetStreamSelection(VideoStream, TRUE))) {
        error = "the file has no video stream";
        return false;
    }
    return true;
}

// Refused from the stream's own type, before a frame is decoded.
bool VideoFrames::CheckSize(std::string& error) {
    ComPtr<IMFMediaType> native;
    UINT32 width = 0;
    UINT32 height = 0;
    if (FAILED(reader_->GetNativeMediaType(VideoStream, 0, &native)) ||
        FAILED(MFGetAttributeSize(native.Get(), MF_MT_FRAME_SIZE, &width, &height))) {
        error = "the video's frame size cannot be read";
        return false;
    }
    const std::int64_t pixels = std::int64_t(width) * height;
    if (width == 0 || height == 0 || pixels > image::MaxPicturePixels) {
        error = image::TooManyPixelsText(width, height);
        return false;
    }
    // The decoder's frames in the stream's own layout where it is one of ours, else 4:2:0 as
    // decoders make them.
    GUID subtype{};
    native->GetGUID(MF_MT_SUBTYPE, &subtype);
    nativeLayout_ = LayoutOf(subtype);
    const double bytes = mediafoundation::BytesPerPixel(nativeLayout_ ? nativeLayout_->Pixels : PixelLayout::Nv12);
    return memory_.Take(FramesHeld * static_cast<std::uint64_t>(std::ceil(bytes * double(pixels))), error);
}

bool VideoFrames::ChooseLayout(std::string& error) {
    HRESULT first = S_OK;
    // Where luminance alone decides the dots, a YUV layout is asked first: the decoder's frames hold
    // it in a plane of their own. Not for a stream whose own frames are RGB, whose luminance a
    // conversion to YUV would round.
    const bool yuvFirst = choice_.LumaDecides && (nativeLayout_ == nullptr || IsYuv(nativeLayout_->Pixels));
    for (const bool yuv : {yuvFirst, !yuvFirst})
        for (const Layout& layout : Layouts) {
            if (IsYuv(layout.Pixels) != yuv) continue;
            ComPtr<IMFMediaType> type;
            if (FAILED(media_->CreateMediaType(&type))) break;
            type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
            type->SetGUID(MF_MT_SUBTYPE, *layout.Subtype);
            const HRESULT set = reader_->SetCurrentMediaType(VideoStream, nullptr, type.Get());
            if (SUCCEEDED(set)) return ReadLayout(error);
            if (first == S_OK) first = set;
        }
    ComPtr<IMFMediaType> native;
    GUID subtype{};
    if (SUCCEEDED(reader_->GetNativeMediaType(VideoStream, 0, &native))) native->GetGUID(MF_MT_SUBTYPE, &subtype);
    error = "the video's codec " + SubtypeName(subtype) + " is not one this system's Media Foundation decodes (" +
            MediaReason(first) + ")" + (NoDecoder(first) ? DecoderHint : "");
    return false;
}

// The current type's layout, size, stride and shown part.
bool VideoFrames::ReadLayout(std::string& error) {
    ComPtr<IMFMediaType> type;
    GUID subtype{};
    UINT32 width = 0;
    UINT32 height = 0;
    if (FAILED(reader_->GetCurrentMediaType(VideoStream, &type)) || FAILED(type->GetGUID(MF_MT_SUBTYPE, &subtype)) ||
        FAILED(MFGetAttributeSize(type.Get(), MF_MT_FRAME_SIZE, &width, &height))) {
        error = "the video's frame layout cannot be read";
        return false;
    }
    const Layout* layout = LayoutOf(subtype);
    if (layout == nullptr || width == 0 || height == 0 || std::int64_t(width) * height > image::MaxPicturePixels) {
        error = "the video's decoder gives frames in a layout Qelt does not read (" + SubtypeName(subtype) + ")";
        return false;
    }
    FramePlanes& planes = planes_;
    planes = {};
    planes.Layout = layout->Pixels;
    planes.Width = static_cast<int>(width);
    planes.Height = static_cast<int>(height);
    UINT32 given = 0;
    LONG stride = 0;
    if (SUCCEEDED(type->GetUINT32(MF_MT_DEFAULT_STRIDE, &given)) && given != 0)
        stride = static_cast<INT32>(given);
    else if (SUCCEEDED(media_->GetStrideForBitmapInfoHeader(subtype.Data1, width, &stride)))
        // Only the direction is taken: Wine's answer for RGB24 counts four bytes a pixel.
        stride = (stride < 0 ? -1 : 1) * mediafoundation::PackedStride(planes.Layout, planes.Width);
    else
        stride = mediafoundation::PackedStride(planes.Layout, planes.Width);
    planes.Stride = stride;
    planes.ShownWidth = planes.Width;
    planes.ShownHeight = planes.Height;
    MFVideoArea area{};
    if (SUCCEEDED(
            type->GetBlob(MF_MT_MINIMUM_DISPLAY_APERTURE, reinterpret_cast<UINT8*>(&area), sizeof area, nullptr)) &&
        area.OffsetX.value >= 0 && area.OffsetY.value >= 0 && area.Area.cx > 0 && area.Area.cy > 0 &&
        area.OffsetX.value + area.Area.cx <= planes.Width && area.OffsetY.value + area.Area.cy <= planes.Height) {
        planes.Left = area.OffsetX.value;
        planes.Top = area.OffsetY.value;
        planes.ShownWidth = static_cast<int>(area.Area.cx);
        planes.ShownHeight = static_cast<int>(area.Area.cy);
    }
    const UINT32 matrix = MFGetAttributeUINT32(type.Get(), MF_MT_YUV_MATRIX, MFVideoTransferMatrix_Unknown);
    planes.Matrix =
        matrix == MFVideoTransferMatrix_BT709 || (matrix == MFVideoTransferMatrix_Unknown && planes.ShownHeight > 576)
            ? mediafoundation::YuvMatrix::Bt709
            : mediafoundation::YuvMatrix::Bt601;
    planes.FullRange =
        MFGetAttributeUINT32(type.Get(), MF_MT_VIDEO_NOMINAL_RANGE, MFNominalRange_16_235) == MFNominalRange_0_255;
    planes.LumaOnly = choice_.LumaDecides;
    UINT32 rate = 0;
    UINT32 per = 0;
    if (SUCCEEDED(MFGetAttributeRatio(type.Get(), MF_MT_FRAME_RATE, &rate, &per)) && rate > 0 && per > 0)
        frameSeconds_ = double(per) / rate;
    int scaledWidth = 0;
    int scaledHeight = 0;
    choice_.ScaledSize(planes.ShownWidth, planes.ShownHeight, scaledWidth, scaledHeight);
    // A frame the reader's processor converts is one more beside the decoder's; then the scaled one.
    outputMemory_.Release();
    const std::uint64_t converted =
        layout == nativeLayout_ ? 0 : mediafoundation::FrameBytes(planes.Layout, planes.Stride, planes.Height);
    const std::uint64_t held = converted + 4 * std::uint64_t(scaledWidth) * std::uint64_t(scaledHeight);
    if (!outputMemory_.Take(held, error)) return false;
    if (scaled_.Width() != scaledWidth || scaled_.Height() != scaledHeight) scaled_.Resize(scaledWidth, scaledHeight);
    return true;
}

ComPtr<IMFSample> VideoFrames::ReadSample(LONGLONG& time, bool& ended, HRESULT& failure) {
    ended = false;
    failure = S_OK;
    for (;;) {
        DWORD flags = 0;
        ComPtr<IMFSample> sample;
        const HRESULT read = reader_->ReadSample(VideoStream, 0, nullptr, &flags, &time, &sample);
        if (FAILED(read) || (flags & MF_SOURCE_READERF_ERROR) != 0) {
            failure = FAILED(read) ? read : E_FAIL;
            return nullptr;
        }
        if ((flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED) != 0) {
            std::string error;
            if (!ReadLayout(error)) {
                failure = MF_E_INVALIDMEDIATYPE;
                return nullptr;
            }
        }
        if (sample) return sample;
        if ((flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0) {
            ended = true;
            return nullptr;
        }
    }
}

ComPtr<IMFSample> VideoFrames::ReadPastDamage(LONGLONG& time, bool& ended, HRESULT& failure) {
    const LONGLONG from = reached_;
    const LONGLONG frame = FrameTicks();
    // A seek lands on the key frame at or before where it is asked: each try asks twice as far on,
    // until one lands past the damage or at the file's end.
    for (LONGLONG step = frame; from + step < length_; step *= 2) {
        if (!SeekTicks(from + step)) break;
        for (;;) {
            ComPtr<IMFSample> sample = ReadSample(time, ended, failure);
            if (!sample && failure != S_OK) return nullptr;
            if (!sample) break;
            // The frames up to where the stream stopped have been handed out already.
            if (time + frame / 2 < from) continue;
            if (time - from > frame / 2) Passed(from, time);
            return sample;
        }
    }
    // Only a file of the video alone says where the video ends; another stream may run longer.
    if (videoAlone_ && length_ - from > 2 * frame) Passed(from, 0);
    ended = true;
    return nullptr;
}

void VideoFrames::Passed(LONGLONG from, LONGLONG to) {
    const LONGLONG frame = FrameTicks();
    // Each pass of a loop meets the same damage.
    for (const Span& span : passed_)
        if (std::llabs(span.From - from) <= frame / 2) return;
    passed_.push_back({from, to});
}

std::string VideoFrames::Note() const {
    std::string note;
    if (!passed_.empty()) {
        const Span& first = passed_.front();
        const std::string span = "from " + SecondsText(first.From) + " to " +
                                 (first.To != 0 ? SecondsText(first.To) : "the end at " + SecondsText(length_));
        note = passed_.size() == 1
                   ? "the frames " + span + " of the video did not decode"
                   : std::to_string(passed_.size()) + " parts of the video did not decode, the first " + span;
    }
    if (!note_.empty()) note += (note.empty() ? "" : "; ") + note_;
    return note;
}

// How long the file says it is, and whether the video is all it holds.
void VideoFrames::ReadLength() {
    PROPVARIANT duration;
    PropVariantInit(&duration);
    if (SUCCEEDED(reader_->GetPresentationAttribute(static_cast<DWORD>(MF_SOURCE_READER_MEDIASOURCE), MF_PD_DURATION,
                                                    &duration)) &&
        duration.vt == VT_UI8)
        length_ = static_cast<LONGLONG>(duration.uhVal.QuadPart);
    PropVariantClear(&duration);
    DWORD streams = 0;
    BOOL selected = FALSE;
    while (streams < 64 && SUCCEEDED(reader_->GetStreamSelection(streams, &selected))) ++streams;
    videoAlone_ = streams == 1;
}

// The first sample's time is where the file's frames begin (an MP4 may start them later than 0).
bool VideoFrames::FindOrigin(std::string& error) {
    bool ended = false;
    HRESULT failure = S_OK;
    pending_ = ReadSample(pendingTime_, ended, failure);
    if (!pending_ && ended) pending_ = ReadPastDamage(pendingTime_, ended, failure);
    if (!pending_) {
        // A file that lasts and gives no frame is damaged, not empty.
        error = failure != S_OK ? "no frame of the video decodes (" + MediaReason(failure) + ")"
                : length_ > 0   ? "no frame of the video decodes"
                                : "the video holds no frame";
        return false;
    }
    origin_ = pendingTime_;
    if (choice_.Start > 0 && !Seek(choice_.Start)) {
        error = "the video cannot be searched for its start";
        return false;
    }
    return true;
}

// To `seconds` from the file's start, not from the first sample: Wine's reader seeks in times that
// leave out the delay its samples' times carry (0.2 s for H.264 with B-frames in MP4). Landing
// earlier than asked only costs frames that the play passes over by their times.
bool VideoFrames::Seek(double seconds) {
    const auto time = static_cast<LONGLONG>(std::llround(seconds * TicksPerSecond));
    if (!SeekTicks(time)) return false;
    reached_ = time;
    return true;
}

bool VideoFrames::SeekTicks(LONGLONG time) {
    PROPVARIANT position;
    PropVariantInit(&position);
    position.vt = VT_I8;
    position.hVal.QuadPart = time;
    const HRESULT moved = reader_->SetCurrentPosition(GUID_NULL, position);
    PropVariantClear(&position);
    if (FAILED(moved)) return false;
    pending_.Reset();
    return true;
}

bool VideoFrames::Open(const VideoChoice& choice, std::string& error) {
    choice_ = choice;
    media_ = mediafoundation::StartedMedia(error);
    if (media_ == nullptr || !CreateReader(error)) return false;
    ReadLength();
    return CheckSize(error) && ChooseLayout(error) && FindOrigin(error);
}

bool VideoFrames::Scale(IMFSample& sample, std::string& error) {
    ComPtr<IMFMediaBuffer> buffer;
    BYTE* bytes = nullptr;
    DWORD length = 0;
    if (FAILED(sample.ConvertToContiguousBuffer(&buffer)) || FAILED(buffer->Lock(&bytes, nullptr, &length))) {
        error = "a frame of the video cannot be read from its buffer";
        return false;
    }
    planes_.Bytes = bytes;
    planes_.Length = length;
    const bool scaled = scaler_.Scale(planes_, scaled_);
    buffer->Unlock();
    planes_.Bytes = nullptr;
    if (!scaled) error = "a frame of the video is smaller than its layout says";
    return scaled;
}

ReadResult VideoFrames::Next(Frame& frame, std::string& error) {
    ComPtr<IMFSample> sample = std::move(pending_);
    LONGLONG time = pendingTime_;
    if (!sample) {
        bool ended = false;
        HRESULT failure = S_OK;
        sample = ReadSample(time, ended, failure);
        if (!sample && ended) sample = ReadPastDamage(time, ended, failure);
        if (!sample && !ended) {
            // What decoded has played; the reader gives nothing after a failure.
            note_ = "the video stopped decoding after " + std::to_string(decodedFrames_) + " frames (" +
                    MediaReason(failure) + ")";
            if (decodedFrames_ == 0) {
                error = "no frame of the video decodes (" + MediaReason(failure) + ")";
                note_.clear();
                return ReadResult::Failed;
            }
            return ReadResult::End;
        }
        if (!sample) return ReadResult::End;
    }
    ++decodedFrames_;
    if (!Scale(*sample.Get(), error) || !choice_.Prepare(scaled_, frame.Page, error)) return ReadResult::Failed;
    LONGLONG duration = 0;
    if (FAILED(sample->GetSampleDuration(&duration)) || duration <= 0) duration = FrameTicks();
    reached_ = time + duration;
    if (choice_.Fps > 0) {
        frame.Start = static_cast<double>(index_) / choice_.Fps;
        frame.Duration = 1 / choice_.Fps;
    } else {
        frame.Start = static_cast<double>(time - origin_) / TicksPerSecond;
        frame.Duration = static_cast<double>(duration) / TicksPerSecond;
    }
    ++index_;
    return ReadResult::Frame;
}

bool VideoFrames::Rewind() {
    if (!Seek(0)) return false;
    index_ = 0;
    return true;
}

}  // namespace

std::unique_ptr<FrameSource> OpenVideo(const VideoChoice& choice, std::string& error) {
    auto video = std::make_unique<VideoFrames>();
    if (!video->Open(choice, error)) return nullptr;
    return video;
}

}  // namespace qelt::play
