// The GIF decoder over giflib: one frame of a GIF as Qt's reader shows it, streamed to a RowSink.
#pragma once

#include "image/decode/FormatDecoder.h"

namespace qelt::image {

// Frame k is laid on the logical screen over frames 0 to k-1 as their disposal leaves them; only
// the rows the sink wants are kept meanwhile. Frames are counted by walking the whole file, the
// image data of frames not needed skipped undecoded.
class GifDecoder final : public FormatDecoder {
public:
    const char* Name() const override { return "GIF"; }
    bool Claims(const std::uint8_t* head, std::size_t length) const override;
    // What giflib says against the screen descriptor and the record after it.
    std::string HeadProblem(const std::uint8_t* head, std::size_t length) const override;
    DecodeOutcome Decode(const PictureFile& file, int frame, Orientation turn, RowSink& sink) override;
    // Every frame laid in one walk over the file, each handed over as it is laid; a screen too
    // large to keep whole goes frame by frame, in bands.
    DecodeOutcome DecodeFrames(const PictureFile& file, Orientation turn, RowSink& sink,
                               const FrameDone& done) override;
};

}  // namespace qelt::image
