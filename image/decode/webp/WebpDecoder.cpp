#include "image/decode/webp/WebpDecoder.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "image/decode/webp/WebpAnimation.h"
#include "image/decode/webp/WebpData.h"
#include "image/decode/webp/WebpStill.h"

#include <webp/decode.h>

#include <string>
#include <vector>

namespace qelt::image {

DecodeOutcome WebpDecoder::Decode(const PictureFile& file, int frame, Orientation turn, RowSink& sink) {
    MemoryShare share;
    std::string error;
    // The features (size, alpha, animation) lie in the first chunks; read until they are known.
    std::vector<std::uint8_t> head;
    WebPBitstreamFeatures features{};
    VP8StatusCode status = VP8_STATUS_NOT_ENOUGH_DATA;
    for (std::size_t want = 4096; status == VP8_STATUS_NOT_ENOUGH_DATA; want *= 2) {
        const std::size_t more = want - head.size();
        if (!share.Take(more, error)) return DecodeOutcome::Refused(error);
        const std::size_t before = head.size();
        if (!webp::ReadMore(file, more, head)) return DecodeOutcome::Refused("the file could not be read");
        status = WebPGetFeatures(head.data(), head.size(), &features);
        if (head.size() - before < more) break;  // the whole file is in
    }
    if (status != VP8_STATUS_OK)
        return DecodeOutcome::Refused(TruncatedText(
            status == VP8_STATUS_NOT_ENOUGH_DATA ? "the data ends within the header" : "the WebP header is broken"));
    int frames = 1;
    int delayMs = -1;
    if (features.has_animation) {
        const DecodeOutcome animated = webp::DecodeAnimationFrame(file, frame, turn, sink, share);
        if (!animated.Ok) return animated;
        frames = animated.Frames;
        delayMs = animated.DelayMs;
    } else {
        if (frame != 0) return DecodeOutcome::NoSuchFrame(frame, 1);
        if (features.width <= 0 || features.height <= 0 ||
            static_cast<std::int64_t>(features.width) * features.height > MaxPicturePixels)
            return DecodeOutcome::Refused(TooManyPixelsText(features.width, features.height));
        if (!webp::DecodeStill(file, head, features, turn, sink, share, error)) return DecodeOutcome::Refused(error);
    }
    if (!sink.Complete()) return DecodeOutcome::Refused(TruncatedText("rows are missing"), frames);
    DecodeOutcome outcome = DecodeOutcome::Decoded(frames);
    outcome.DelayMs = delayMs;
    return outcome;
}

}  // namespace qelt::image
