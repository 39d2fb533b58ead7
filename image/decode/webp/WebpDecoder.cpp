/*
 * Decodes WebP files by reading just enough of the header to tell a still from an animation, then
 * passing each kind to its own code. Decode gives one frame and checks that the sink is complete;
 * DecodeFrames walks an animation in one go and leaves other files to the base class. The header
 * read moves the stream, and a lossy still continues from where it stops, so nothing may seek in
 * between.
 */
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

namespace {

std::string BrokenHeaderText() { return TruncatedText("the WebP header is broken"); }

// The features (size, alpha, animation) from the first chunks of `file`, read into `head` until
// they are known; empty, or why the file is refused.
std::string ReadFeatures(const PictureFile& file, MemoryShare& share, std::vector<std::uint8_t>& head,
                         WebPBitstreamFeatures& features) {
    std::string error;
    VP8StatusCode status = VP8_STATUS_NOT_ENOUGH_DATA;
    // The total doubles until libwebp can tell: head grows to 4096 bytes, then 8192, then 16384.
    // Each round charges the share only for what is added, so the second takes 4096, not 8192.
    for (std::size_t want = 4096; status == VP8_STATUS_NOT_ENOUGH_DATA; want *= 2) {
        const std::size_t more = want - head.size();
        if (!share.Take(more, error)) return error;
        const std::size_t before = head.size();
        if (!webp::ReadMore(file, more, head)) return "the file could not be read";
        status = WebPGetFeatures(head.data(), head.size(), &features);
        // An undecided file of exactly 4096 bytes goes one more round, which adds nothing and ends
        // the loop here.
        if (head.size() - before < more) break;  // the whole file is in
    }
    if (status != VP8_STATUS_OK)
        return status == VP8_STATUS_NOT_ENOUGH_DATA ? TruncatedText("the data ends within the header")
                                                    : BrokenHeaderText();
    return {};
}

}  // namespace

std::string WebpDecoder::HeadProblem(const std::uint8_t* head, std::size_t length) const {
    WebPBitstreamFeatures features{};
    // The head may be cut short, so running out of data is no problem here; other failures are.
    const VP8StatusCode status = WebPGetFeatures(head, length, &features);
    return status == VP8_STATUS_OK || status == VP8_STATUS_NOT_ENOUGH_DATA ? std::string() : BrokenHeaderText();
}

DecodeOutcome WebpDecoder::Decode(const PictureFile& file, int frame, Orientation turn, RowSink& sink) {
    MemoryShare share;
    std::string error;
    std::vector<std::uint8_t> head;
    WebPBitstreamFeatures features{};
    if (std::string refused = ReadFeatures(file, share, head, features); !refused.empty())
        return DecodeOutcome::Refused(refused);
    int frames = 1;
    int delayMs = -1;
    if (features.has_animation) {
        const DecodeOutcome animated = webp::DecodeAnimationFrame(file, frame, turn, sink, share);
        if (!animated.Ok) return animated;
        frames = animated.Frames;
        delayMs = animated.DelayMs;
    } else {
        if (frame != 0) return DecodeOutcome::NoSuchFrame(frame, 1);
        // Widened before multiplying, since the product of two ints could overflow.
        if (features.width <= 0 || features.height <= 0 ||
            static_cast<std::int64_t>(features.width) * features.height > MaxPicturePixels)
            return DecodeOutcome::Refused(TooManyPixelsText(features.width, features.height));
        if (!webp::DecodeStill(file, head, features, turn, sink, share, error)) return DecodeOutcome::Refused(error);
    }
    // Decoding can end without an error while the sink still lacks rows; this refusal keeps the
    // frame count.
    if (!sink.Complete()) return DecodeOutcome::Refused(TruncatedText("rows are missing"), frames);
    DecodeOutcome outcome = DecodeOutcome::Decoded(frames);
    outcome.DelayMs = delayMs;
    return outcome;
}

DecodeOutcome WebpDecoder::DecodeFrames(const PictureFile& file, Orientation turn, RowSink& sink,
                                        const FrameDone& done) {
    bool animated = false;
    {
        MemoryShare share;
        std::vector<std::uint8_t> head;
        WebPBitstreamFeatures features{};
        // The refusal is tested first, so the animation flag counts only when the header was read.
        animated = ReadFeatures(file, share, head, features).empty() && features.has_animation;
    }
    // A still, or a file that fails, as Decode takes it.
    if (!animated) return FormatDecoder::DecodeFrames(file, turn, sink, done);
    MemoryShare share;
    return webp::DecodeAnimationFrames(file, turn, sink, share, done);
}

}  // namespace qelt::image
