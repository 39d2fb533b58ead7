#include "image/decode/webp/WebpAnimation.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/webp/WebpData.h"

#include <webp/demux.h>

#include <cstdint>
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

bool DecodeAnimationFrame(const PictureFile& file, int frame, Orientation turn, RowSink& sink, MemoryShare& share,
                          DecodeOutcome& outcome) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWhole(file, bytes, share, outcome.Error)) return false;
    // The canvas size, read before libwebp allocates its canvases for it.
    const WebPData data{bytes.data(), bytes.size()};
    WebPDemuxState state = WEBP_DEMUX_PARSING_HEADER;
    WebPDemuxer* demuxer = WebPDemuxPartial(&data, &state);
    if (demuxer == nullptr) {
        outcome.Error = TruncatedText("the animation's header is broken");
        return false;
    }
    const std::uint32_t width = WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_WIDTH);
    const std::uint32_t height = WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_HEIGHT);
    WebPDemuxDelete(demuxer);
    if (width == 0 || height == 0 || static_cast<std::uint64_t>(width) * height > static_cast<std::uint64_t>(MaxPicturePixels)) {
        outcome.Error = TooManyPixelsText(width, height);
        return false;
    }
    // The decoder keeps the canvas and the one before it; a frame is decoded whole besides them.
    const std::uint64_t canvas = static_cast<std::uint64_t>(width) * height * 4;
    if (!share.Take(3 * canvas, outcome.Error)) return false;

    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        outcome.Error = "libwebp is not the version this program was built with";
        return false;
    }
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    Animation animation(data, options);
    WebPAnimInfo info{};
    if (animation.Get() == nullptr || !WebPAnimDecoderGetInfo(animation.Get(), &info)) {
        outcome.Error = TruncatedText("the animation is cut short or broken");
        return false;
    }
    outcome.Frames = static_cast<int>(std::min<std::uint32_t>(info.frame_count, 1'000'000));
    if (frame < 0 || frame >= outcome.Frames) {
        outcome.Error = FramePastTheLastText(frame, outcome.Frames);
        return false;
    }
    std::uint8_t* pixels = nullptr;
    for (int f = 0; f <= frame; ++f) {
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(animation.Get(), &pixels, &timestamp)) {
            outcome.Error = TruncatedText("frame " + std::to_string(f) + " is broken");
            return false;
        }
    }
    sink.Begin({static_cast<int>(width), static_cast<int>(height), turn});
    for (int y = 0; y < static_cast<int>(height); ++y)
        if (sink.Wants(y)) sink.Take(y, pixels + static_cast<std::size_t>(y) * width * 4);
    return true;
}

}  // namespace qelt::image::webp
