/*
 * Plays a video file's frames through FFmpeg. Open finds the video stream, checks its size against
 * the picture limits and memory budget, and sets up the decoder; it must succeed before anything
 * else is called. Each Next then has Decoded feed packets until a frame comes out, Scale bring it
 * to the chosen size in scaled_, and the preparer make the page, before the frame gets its time.
 * Frames and packets that do not decode are counted and skipped, and Note reports them after the
 * play.
 */
#include "play/ffmpeg/VideoFrames.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "play/RgbaFrame.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace qelt::play {

namespace {

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct FormatCloser {
    // FFmpeg wants the pointer's address so that it can null it; here it nulls only the deleter's
    // own copy.
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScalerCloser {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// A format whose luma is an 8-bit plane of its own, first, with nothing between its samples:
// that plane alone is a GRAY8 picture of the frame's size.
bool LumaPlaneOf(AVPixelFormat format) {
    const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(format);
    if (layout == nullptr) return false;
    // Palette indices, RGB components, packed bits and hardware surfaces are not bytes of luma
    // that can be read in place.
    constexpr std::uint64_t NotLuma = AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_ALPHA |
                                      AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_FLOAT;
    const AVComponentDescriptor& luma = layout->comp[0];
    // YUV420P and NV12 pass; YUYV422 fails with a step of 2, and 10-bit formats fail by their
    // depth.
    return (layout->flags & NotLuma) == 0 && (layout->nb_components == 1 || layout->nb_components == 3) &&
           luma.plane == 0 && luma.step == 1 && luma.offset == 0 && luma.shift == 0 && luma.depth == 8;
}

// The frame's luma spans 0 to 255; otherwise it keeps to the studio range, 16 to 235.
bool FullRange(const AVFrame& frame) {
    // The YUVJ formats are full range by definition, whatever color_range says. Grey counts as
    // full unless marked otherwise, other formats as studio unless marked full.
    switch (static_cast<AVPixelFormat>(frame.format)) {
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ440P:
        case AV_PIX_FMT_YUVJ411P:
            return true;
        case AV_PIX_FMT_GRAY8:
            return frame.color_range != AVCOL_RANGE_MPEG;
        default:
            return frame.color_range == AVCOL_RANGE_JPEG;
    }
}

// Studio-range luma spread over 0 to 255, as the conversion to RGB spreads it.
std::array<std::uint8_t, 256> StudioToFull() {
    std::array<std::uint8_t, 256> levels{};
    // 16 becomes 0, 126 becomes 128 and 235 becomes 255; values outside the studio range are
    // clamped to the ends.
    for (int y = 0; y < 256; ++y)
        levels[std::size_t(y)] = static_cast<std::uint8_t>(std::clamp(std::lround((y - 16) * 255.0 / 219), 0L, 255L));
    return levels;
}

// The decoder keeps reference frames beside the one it hands out: a video is held to the budget
// pictures have, counting this many frames of its size.
constexpr std::uint64_t FramesHeld = 8;

class VideoFrames final : public FrameSource {
public:
    bool Open(const VideoChoice& choice, std::string& error);
    ReadResult Next(Frame& frame, std::string& error) override;
    bool Rewind() override;

private:
    // False at the end of the file with nothing more to drain.
    bool Decoded();
    std::string Note() const override;
    bool Scale(std::string& error);
    bool ScaleColour(int width, int height);
    bool ScaleLuma(int width, int height);

    VideoChoice choice_;
    // Members are destroyed in reverse order, so the scaler, packet, frame and decoder go before
    // the file's context.
    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    std::unique_ptr<AVCodecContext, CodecCloser> codec_;
    std::unique_ptr<AVFrame, FrameCloser> frame_{av_frame_alloc()};
    std::unique_ptr<AVPacket, PacketCloser> packet_{av_packet_alloc()};
    std::unique_ptr<SwsContext, ScalerCloser> scaler_;
    image::MemoryShare memory_;
    int stream_ = -1;
    double timeBase_ = 0;
    // Stands in for a frame's length, at 25 frames a second, when the file gives no usable rate.
    double frameSeconds_ = 1.0 / 25;
    // Frames handed out since the start or the last rewind; gives the times where the file's own
    // are not used.
    long long index_ = 0;
    // The file has no more packets and the decoder has been told so.
    bool draining_ = false;
    // Refused packets and frames that failed to decode, counted together.
    int brokenPackets_ = 0;
    // Not reset by Rewind: it tells whether the video ever gave a frame.
    int decodedFrames_ = 0;
    RgbaFrame scaled_;
    std::vector<std::uint8_t> luma_;  // the scaled luma, for frames scaled from it alone
};

bool VideoFrames::Open(const VideoChoice& choice, std::string& error) {
    choice_ = choice;
    AVFormatContext* format = nullptr;
    if (const int code = avformat_open_input(&format, choice.Path.c_str(), nullptr, nullptr); code < 0) {
        error = "neither a picture nor a video Qelt can read (" + ErrorText(code) + ")";
        return false;
    }
    // Owned only from here on: a failed avformat_open_input has already freed the context.
    format_.reset(format);
    if (const int code = avformat_find_stream_info(format, nullptr); code < 0) {
        error = "the video's streams cannot be read (" + ErrorText(code) + ")";
        return false;
    }
    const AVCodec* decoder = nullptr;
    stream_ = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream_ == AVERROR_STREAM_NOT_FOUND) {
        error = "the file has no video stream";
        return false;
    }
    if (stream_ < 0 || decoder == nullptr) {
        const AVCodecID id = stream_ >= 0 ? format->streams[stream_]->codecpar->codec_id : AV_CODEC_ID_NONE;
        error = std::string("the video's codec ") + (id != AV_CODEC_ID_NONE ? avcodec_get_name(id) : "") +
                " is not one this system's FFmpeg decodes";
        return false;
    }
    const AVStream* stream = format->streams[stream_];
    const AVCodecParameters* parameters = stream->codecpar;
    // Multiplied in 64 bits, since two large sides could overflow an int.
    const std::int64_t pixels = std::int64_t(parameters->width) * parameters->height;
    if (parameters->width <= 0 || parameters->height <= 0 || pixels > image::MaxPicturePixels) {
        error = image::TooManyPixelsText(parameters->width, parameters->height);
        return false;
    }
    // The decoder's frames in the stream's own layout; four bytes a pixel where it does not say.
    const int frameBytes = av_image_get_buffer_size(static_cast<AVPixelFormat>(parameters->format), parameters->width,
                                                    parameters->height, 1);
    // A 1920 x 1080 YUV420P frame takes 3110400 bytes, so eight count as 24883200. An unknown
    // format gives a negative size and falls back to four bytes a pixel.
    const std::uint64_t held = frameBytes > 0 ? std::uint64_t(frameBytes) : std::uint64_t(pixels) * 4;
    // Taken before the decoder exists, so a video over the budget is turned away before its frames
    // are allocated.
    if (!memory_.Take(FramesHeld * held, error)) return false;
    codec_.reset(avcodec_alloc_context3(decoder));
    if (!codec_ || avcodec_parameters_to_context(codec_.get(), parameters) < 0) {
        error = "the video's decoder cannot be set up";
        return false;
    }
    // Frame threads would each keep pictures of their own, beyond the number counted in
    // FramesHeld.
    codec_->thread_count = 1;
    // The budget was reckoned from the header's size; this makes the decoder refuse larger
    // pictures later in the stream.
    codec_->max_pixels = pixels;
    if (const int code = avcodec_open2(codec_.get(), decoder, nullptr); code < 0) {
        error = std::string("the ") + decoder->name + " decoder cannot open the video (" + ErrorText(code) + ")";
        return false;
    }
    // Seconds in one tick of the stream's timestamps.
    timeBase_ = av_q2d(stream->time_base);
    const AVRational rate = av_guess_frame_rate(format, const_cast<AVStream*>(stream), nullptr);
    // The rate turned over: 30000/1001 frames a second become about 0.0334 s a frame.
    if (rate.num > 0 && rate.den > 0) frameSeconds_ = av_q2d(av_inv_q(rate));
    // With stream -1 the time is in AV_TIME_BASE units. The seek lands on a key frame at or before
    // Start, because decoding cannot begin between key frames, so earlier frames may still come
    // out. Its result is not looked at: a failed seek does not fail the opening.
    if (choice.Start > 0)
        av_seek_frame(format, -1, static_cast<std::int64_t>(choice.Start * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD);
    return true;
}

bool VideoFrames::Decoded() {
    for (;;) {
        // The decoder is asked first and fed only when it wants more, as one packet may yield
        // several frames or none.
        const int received = avcodec_receive_frame(codec_.get(), frame_.get());
        if (received == 0) return true;
        if (received == AVERROR_EOF) return false;
        if (received != AVERROR(EAGAIN)) {
            // A frame that does not decode is passed over; the rest of the video still plays.
            ++brokenPackets_;
            continue;
        }
        // Nothing is left to feed, so asking again would loop for ever.
        if (draining_) return false;
        const int read = av_read_frame(format_.get(), packet_.get());
        // Any read error counts as the end of the file, so what was read before it still plays.
        if (read < 0) {
            draining_ = true;
            // The null packet makes the decoder give out the frames it held back for reordering.
            avcodec_send_packet(codec_.get(), nullptr);
            continue;
        }
        // Packets of other streams, such as sound, are dropped here.
        if (packet_->stream_index == stream_ && avcodec_send_packet(codec_.get(), packet_.get()) < 0) ++brokenPackets_;
        // Each packet read holds a reference of its own, to be released whether or not it was
        // sent.
        av_packet_unref(packet_.get());
    }
}

bool VideoFrames::Scale(std::string& error) {
    int width = 0;
    int height = 0;
    // The size comes from the frame itself, since it can change within a stream.
    choice_.ScaledSize(frame_->width, frame_->height, width, height);
    // Resize refills every pixel, so it is done only when the size differs.
    if (scaled_.Width() != width || scaled_.Height() != height) scaled_.Resize(width, height);
    const bool lumaOnly = choice_.LumaDecides && LumaPlaneOf(static_cast<AVPixelFormat>(frame_->format));
    if (!(lumaOnly ? ScaleLuma(width, height) : ScaleColour(width, height))) {
        error = "the frame cannot be scaled";
        return false;
    }
    return true;
}

bool VideoFrames::ScaleColour(int width, int height) {
    // The call reuses the old scaler if nothing changed and otherwise frees it, so ownership is
    // given up with release() and the result taken back.
    scaler_.reset(sws_getCachedContext(scaler_.release(), frame_->width, frame_->height,
                                       static_cast<AVPixelFormat>(frame_->format), width, height, AV_PIX_FMT_RGBA,
                                       SWS_AREA, nullptr, nullptr, nullptr));
    if (!scaler_) return false;
    std::uint8_t* planes[4] = {scaled_.Row(0), nullptr, nullptr, nullptr};
    int strides[4] = {width * 4, 0, 0, 0};
    sws_scale(scaler_.get(), frame_->data, frame_->linesize, 0, frame_->height, planes, strides);
    return true;
}

// Only luminance decides the dots, so the chroma planes are neither scaled nor turned into colour:
// the luma plane is scaled on its own and given as grey.
bool VideoFrames::ScaleLuma(int width, int height) {
    // Grey on both sides leaves the values' range to the table below.
    scaler_.reset(sws_getCachedContext(scaler_.release(), frame_->width, frame_->height, AV_PIX_FMT_GRAY8, width,
                                       height, AV_PIX_FMT_GRAY8, SWS_AREA, nullptr, nullptr, nullptr));
    if (!scaler_) return false;
    luma_.resize(std::size_t(width) * std::size_t(height));
    std::uint8_t* planes[4] = {luma_.data(), nullptr, nullptr, nullptr};
    int strides[4] = {width, 0, 0, 0};
    const std::uint8_t* source[4] = {frame_->data[0], nullptr, nullptr, nullptr};
    const int sourceStrides[4] = {frame_->linesize[0], 0, 0, 0};
    sws_scale(scaler_.get(), source, sourceStrides, 0, frame_->height, planes, strides);
    static const std::array<std::uint8_t, 256> Studio = StudioToFull();
    const bool full = FullRange(*frame_);
    // Rows of luma_ follow each other without padding, so one pointer runs through all of them.
    const std::uint8_t* grey = luma_.data();
    for (int y = 0; y < height; ++y) {
        // Alpha is not written: Resize has filled it with 255.
        std::uint8_t* pixel = scaled_.Row(y);
        for (int x = 0; x < width; ++x, ++grey, pixel += 4)
            pixel[0] = pixel[1] = pixel[2] = full ? *grey : Studio[*grey];
    }
    return true;
}

ReadResult VideoFrames::Next(Frame& frame, std::string& error) {
    if (!Decoded()) {
        // A video that never gave a frame is a failure with a reason, not an empty play.
        if (decodedFrames_ > 0) return ReadResult::End;
        error = brokenPackets_ > 0 ? "no frame of the video decodes" : "the video holds no frame";
        return ReadResult::Failed;
    }
    ++decodedFrames_;
    if (!Scale(error) || !choice_.Prepare(scaled_, frame.Page, error)) return ReadResult::Failed;
    // A set rate replaces the file's times altogether: at 10 fps frame 5 starts at 0.5 s.
    if (choice_.Fps > 0) {
        frame.Start = static_cast<double>(index_) / choice_.Fps;
        frame.Duration = 1 / choice_.Fps;
    } else {
        const std::int64_t pts = frame_->best_effort_timestamp;
        double time =
            pts == AV_NOPTS_VALUE ? static_cast<double>(index_) * frameSeconds_ : static_cast<double>(pts) * timeBase_;
        const AVStream* stream = format_->streams[stream_];
        // Streams need not begin at 0: with ticks of 1/90000 s, a frame at 183000 in a stream
        // starting at 180000 gets 3000 ticks, about 0.033 s.
        if (stream->start_time != AV_NOPTS_VALUE) time -= static_cast<double>(stream->start_time) * timeBase_;
        frame.Start = time;
        frame.Duration =
            frame_->pkt_duration > 0 ? static_cast<double>(frame_->pkt_duration) * timeBase_ : frameSeconds_;
    }
    ++index_;
    // Gives the picture's buffers back to the decoder before the next frame is asked for.
    av_frame_unref(frame_.get());
    return ReadResult::Frame;
}

std::string VideoFrames::Note() const {
    if (brokenPackets_ == 0) return {};
    return std::to_string(brokenPackets_) + (brokenPackets_ == 1 ? " packet" : " packets") +
           " of the video did not decode";
}

bool VideoFrames::Rewind() {
    // Seeks to the stream's own first timestamp, in its own ticks, not to the Start it was opened
    // with.
    if (av_seek_frame(
            format_.get(), stream_,
            format_->streams[stream_]->start_time == AV_NOPTS_VALUE ? 0 : format_->streams[stream_]->start_time,
            AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // After draining, the decoder answers only with its end until it is flushed; flushing also
    // drops pictures from before the seek.
    avcodec_flush_buffers(codec_.get());
    draining_ = false;
    index_ = 0;
    return true;
}

}  // namespace

std::unique_ptr<FrameSource> OpenVideo(const VideoChoice& choice, std::string& error) {
    // This level holds for the whole process: FFmpeg prints nothing, and failures are told through
    // `error`.
    av_log_set_level(AV_LOG_QUIET);
    auto video = std::make_unique<VideoFrames>();
    if (!video->Open(choice, error)) return nullptr;
    return video;
}

}  // namespace qelt::play
