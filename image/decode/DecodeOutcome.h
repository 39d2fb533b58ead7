// What a decode into a RowSink reports.
#pragma once

#include "image/decode/PictureLimits.h"

#include <string>
#include <utility>

namespace qelt::image {

struct DecodeOutcome {
    bool Ok = false;
    std::string Error;       // why it failed, for the user ("not a picture", ...)
    int Frames = 1;          // frames in the file (GIF, TIFF...), once known
    int DelayMs = -1;        // how long the frame decoded is shown, when the file says (GIF, WebP)
    bool Unclaimed = false;  // no format the decoder reads claims the file

    // Every decoder's refusal: `error` for the user, in a file of `frames` frames (1 until counted).
    static DecodeOutcome Refused(std::string error, int frames = 1) {
        DecodeOutcome outcome;
        outcome.Error = std::move(error);
        outcome.Frames = frames;
        return outcome;
    }

    // Frame `frame` asked of a file of `frames` frames that has no such frame.
    static DecodeOutcome NoSuchFrame(int frame, int frames) {
        return Refused(FramePastTheLastText(frame, frames), frames);
    }

    // Every row the sink wanted was handed over.
    static DecodeOutcome Decoded(int frames = 1) {
        DecodeOutcome outcome;
        outcome.Ok = true;
        outcome.Frames = frames;
        return outcome;
    }
};

}  // namespace qelt::image
