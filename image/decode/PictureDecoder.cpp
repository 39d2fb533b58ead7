/*
 * Decodes frames in order until one fails, the callback returns false or the reported count is
 * reached.
 */
#include "image/decode/PictureDecoder.h"

namespace qelt::image {

DecodeOutcome PictureDecoder::DecodeFrames(const std::string& path, RowSink& sink, const FrameDone& done) {
    return DecodeEachFrame(done, [&](int frame) { return Decode(path, frame, sink); });
}

DecodeOutcome DecodeEachFrame(const FrameDone& done, const std::function<DecodeOutcome(int frame)>& decode) {
    for (int frame = 0;; ++frame) {
        const DecodeOutcome outcome = decode(frame);
        // The tests' order matters: done never hears of a failed frame.
        if (!outcome.Ok || !done(frame, outcome.DelayMs) || frame + 1 >= outcome.Frames) return outcome;
    }
}

}  // namespace qelt::image
