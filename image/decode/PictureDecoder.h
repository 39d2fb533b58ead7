// The seam between the image pipeline and whatever decodes picture files: rows into a RowSink.
#pragma once

#include "image/decode/DecodeOutcome.h"
#include "image/decode/PictureRows.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace qelt::image {

// Called after each frame decoded into the sink, with the frame's number and its delay in
// milliseconds (-1 where the file gives none); false stops the decode there.
using FrameDone = std::function<bool(int frame, int delayMs)>;

class PictureDecoder {
public:
    virtual ~PictureDecoder() = default;
    // Frame `frame` (0 the first) of the picture into `sink`; a frame past the last fails, with
    // Frames set. On failure the sink may have taken some rows: callers draw into a scratch sink.
    virtual DecodeOutcome Decode(const std::string& path, int frame, RowSink& sink) = 0;
    // Why a file that begins with these bytes (its first 32, or all it has if fewer) can be no
    // picture this decoder reads; empty when it may be one, or when the first bytes cannot tell.
    virtual std::string RefusalOfHead(const std::uint8_t* head, std::size_t length) const {
        (void)head, (void)length;
        return {};
    }

    // Every frame in order into `sink`, which begins anew for each, and `done` after each. Fails
    // as Decode does, at the first frame that fails, the frames before it done. This one decodes
    // frame by frame; a decoder that can lay an animation's frames in one pass does so.
    virtual DecodeOutcome DecodeFrames(const std::string& path, RowSink& sink, const FrameDone& done);
};

// The frame-by-frame loop: `decode(frame)` for frame 0, 1, ... up to the last the outcomes count.
DecodeOutcome DecodeEachFrame(const FrameDone& done, const std::function<DecodeOutcome(int frame)>& decode);

// A sink that wants no row: for asking whether a file decodes at all, at the least cost.
class NoRows final : public RowSink {
public:
    void Begin(const RowLayout&) override {}
    bool Wants(int) const override { return false; }
    void Take(int, const std::uint8_t*) override {}
    bool Complete() const override { return true; }
};

}  // namespace qelt::image
