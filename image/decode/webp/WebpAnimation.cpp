#include "image/decode/webp/WebpAnimation.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/webp/WebpData.h"

#include <webp/demux.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qelt::image::webp {

namespace {

class Animation {
public:
    Animation(const WebPData& data, const WebPAnimDecoderOptions& options) : decoder_(WebPAnimDecoderNew(&data, &options)) {}
    ~Animation() {
        if (decoder_ != nullptr) WebPAnimDecoderDelete(decoder_);
    }
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;
    WebPAnimDecoder* Get() const { return decoder_; }

private:
    WebPAnimDecoder* decoder_;
};

}  // namespace

DecodeOutcome DecodeAnimationFrame(const PictureFile& file, int frame, Orientation turn, RowSink& sink, MemoryShare& share) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadWhole(file, bytes, share, error)) return DecodeOutcome::Refused(error);
    // The canvas size, read before libwebp allocates its canvases for it.
    const WebPData data{bytes.data(), bytes.size()};
    WebPDemuxState state = WEBP_DEMUX_PARSING_HEADER;
    WebPDemuxer* demuxer = WebPDemuxPartial(&data, &state);
    if (demuxer == nullptr) return DecodeOutcome::Refused(TruncatedText("the animation's header is broken"));
    const std::uint32_t width = WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_WIDTH);
    const std::uint32_t height = WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_HEIGHT);
    WebPDemuxDelete(demuxer);
    if (width == 0 || height == 0 || static_cast<std::uint64_t>(width) * height > static_cast<std::uint64_t>(MaxPicturePixels))
        return DecodeOutcome::Refused(TooManyPixelsText(width, height));
    // The decoder keeps the canvas and the one before it; a frame is decoded whole besides them.
    const std::uint64_t canvas = static_cast<std::uint64_t>(width) * height * 4;
    if (!share.Take(3 * canvas, error)) return DecodeOutcome::Refused(error);

    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return DecodeOutcome::Refused("libwebp is not the version this program was built with");
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    Animation animation(data, options);
    WebPAnimInfo info{};
    if (animation.Get() == nullptr || !WebPAnimDecoderGetInfo(animation.Get(), &info))
        return DecodeOutcome::Refused(TruncatedText("the animation is cut short or broken"));
    const int frames = static_cast<int>(std::min<std::uint32_t>(info.frame_count, 1'000'000));
    if (frame < 0 || frame >= frames) return DecodeOutcome::NoSuchFrame(frame, frames);
    std::uint8_t* pixels = nullptr;
    for (int f = 0; f <= frame; ++f) {
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(animation.Get(), &pixels, &timestamp))
            return DecodeOutcome::Refused(TruncatedText("frame " + std::to_string(f) + " is broken"), frames);
    }
    sink.Begin({static_cast<int>(width), static_cast<int>(height), turn});
    for (int y = 0; y < static_cast<int>(height); ++y)
        if (sink.Wants(y)) sink.Take(y, pixels + static_cast<std::size_t>(y) * width * 4);
    return DecodeOutcome::Decoded(frames);
}

}  // namespace qelt::image::webp
