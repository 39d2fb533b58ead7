#include "image/prepare/PreparePage.h"

#include "image/preview/Digitizer.h"
#include "image/preview/PictureOpen.h"
#include "image/preview/Preview.h"
#include "image/prepare/PreparePicture.h"

namespace qelt::image {

namespace {

struct PageDecode {
    DecodeOutcome Outcome;
    bool Complete = false;
};

// Decoded straight into what the page image needs: the dots, or the window's preview.
PageDecode DecodeIntoPage(PictureDecoder& decoder, const std::string& path, const PageChoices& choices,
                          DisplayBuffer& buffer) {
    PageDecode decode;
    if (choices.Prepare.Given()) {
        PreparedDots prepared(choices.Prepare, choices.Inverse);
        decode.Outcome = decoder.Decode(path, choices.Frame, prepared);
        decode.Complete = prepared.Complete();
        if (decode.Outcome.Ok && decode.Complete) PackDots(prepared.Result(), buffer);
        return decode;
    }
    // The window's way: stretched over the preview and read back dot by dot.
    Preview preview(Preview::DefaultBackColor);
    decode.Outcome = DecodeIntoPreview(decoder, path, choices.Frame, preview);
    decode.Complete = decode.Outcome.Ok;
    if (decode.Outcome.Ok) Digitize(preview, choices.Inverse, buffer);
    return decode;
}

void ExplainFailure(PictureDecoder& decoder, const std::string& path, int frame, const PageDecode& decode,
                    PreparedPage& made) {
    if (!decode.Outcome.Ok) made.Error = decode.Outcome.Error.empty() ? "the picture cannot be loaded" : decode.Outcome.Error;
    else made.Error = UndeliveredRowsText();
    // Past the last frame only if the picture itself loads: a broken file stays unreadable.
    if (frame > 0) {
        NoRows nothing;
        const DecodeOutcome first = decoder.Decode(path, 0, nothing);
        made.Frames = first.Frames;
        made.NoSuchFrame = first.Ok && frame >= first.Frames;
    }
}

}  // namespace

PreparedPage PreparePage(PictureDecoder& decoder, const std::string& path, const PageChoices& choices) {
    PreparedPage made;
    const PageDecode decode = DecodeIntoPage(decoder, path, choices, made.Buffer);
    made.Frames = decode.Outcome.Frames;
    if (decode.Outcome.Ok && decode.Complete) made.Loaded = true;
    else ExplainFailure(decoder, path, choices.Frame, decode, made);
    return made;
}

}  // namespace qelt::image
