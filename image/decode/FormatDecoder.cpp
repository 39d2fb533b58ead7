/*
 * Decodes all frames through separate Decode calls, each from a rewound stream, so where one frame
 * stopped does not affect the next.
 */
#include "image/decode/FormatDecoder.h"

namespace qelt::image {

DecodeOutcome FormatDecoder::DecodeFrames(const PictureFile& file, Orientation turn, RowSink& sink,
                                          const FrameDone& done) {
    return DecodeEachFrame(done, [&](int frame) {
        std::rewind(file.Stream);
        std::clearerr(file.Stream);
        return Decode(file, frame, turn, sink);
    });
}

}  // namespace qelt::image
