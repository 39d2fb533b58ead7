/*
 * Recognises a GIF by its six-byte signature and decodes it in two walks over one stream. The
 * survey walk yields the frame count and the frame to start drawing from; the drawing walk reopens
 * the file from byte 0 and uses that start. A failure in either ends the decode with its error.
 */
#include "image/gif/GifDecoder.h"

#include "image/PictureLimits.h"
#include "image/gif/FrameWalk.h"
#include "image/gif/GifSource.h"

#include <cstring>

namespace qelt::image {

bool GifDecoder::Claims(const std::uint8_t* head, std::size_t length) const {
    return length >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0);
}

DecodeOutcome GifDecoder::Decode(const PictureFile& file, int frame, Orientation turn, RowSink& sink) {
    const int wanted = frame < 0 ? -1 : frame;
    int firstDrawn = 0;
    DecodeOutcome outcome;
    for (const bool survey : {true, false}) {
        if (!survey && std::fseek(file.Stream, 0, SEEK_SET) != 0) {
            outcome.Ok = false;
            outcome.Error = "the file cannot be read again";
            return outcome;
        }
        gif::Source source;
        source.Stream = file.Stream;
        int error = 0;
        const gif::GifHandle gif = gif::OpenGif(source, error);
        if (!gif) {
            DecodeOutcome failed;
            failed.Error = TruncatedText(gif::LibraryText(error));
            return failed;
        }
        gif::FrameWalk walk(gif.get(), source, wanted, turn, sink, survey, firstDrawn);
        const int frames = outcome.Frames;
        outcome = walk.Run();
        if (!outcome.Ok) return outcome;
        // The survey's count replaces the drawing walk's own, so callers get the total for the
        // whole file.
        if (!survey) outcome.Frames = frames;
        firstDrawn = walk.FirstDrawn();
    }
    return outcome;
}

}  // namespace qelt::image
