/*
 * Decodes one frame into a scratch preview through a stretching row sink and replaces the caller's
 * preview only when the decoder succeeded and the sink got every row it needed.
 */
#include "image/preview/PictureOpen.h"

#include "image/preview/PreviewStretch.h"

namespace qelt::image {

std::string UndeliveredRowsText() { return "the picture leaves pixels undefined (its data ends early)"; }

DecodeOutcome DecodeIntoPreview(PictureDecoder& decoder, const std::string& path, int frame, Preview& preview) {
    // Drawn on a scratch copy: a decode that fails halfway leaves the shown picture as it was.
    Preview scratch(preview.BackColor());
    PreviewStretch stretch(scratch, 0, 0, Preview::ScaleWidth, Preview::ScaleHeight);
    DecodeOutcome outcome = decoder.Decode(path, frame, stretch);
    if (!outcome.Ok) {
        // A failure leaves here with a text even if the decoder gave none.
        if (outcome.Error.empty()) outcome.Error = "the picture cannot be loaded";
        return outcome;
    }
    if (!stretch.Complete()) {
        outcome.Ok = false;
        outcome.Error = UndeliveredRowsText();
        return outcome;
    }
    // The sink still refers to scratch, so nothing may be drawn through it from here on.
    preview = std::move(scratch);
    return outcome;
}

bool OpenPictureIntoPreview(PictureDecoder& decoder, const std::string& path, Preview& preview, std::string& error) {
    const DecodeOutcome outcome = DecodeIntoPreview(decoder, path, 0, preview);
    error = outcome.Ok ? std::string() : outcome.Error;
    return outcome.Ok;
}

}  // namespace qelt::image
