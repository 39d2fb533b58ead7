#include "image/prepare/PreparePage.h"

#include "image/decode/PictureMemory.h"
#include "image/preview/Digitizer.h"
#include "image/preview/PictureOpen.h"
#include "image/preview/Preview.h"
#include "image/preview/PreviewStretch.h"
#include "image/prepare/PreparePicture.h"

#include <functional>
#include <string>

namespace qelt::image {

namespace {

struct PageDecode {
    DecodeOutcome Outcome;
    bool Complete = false;
    bool Kept = true;  // every frame decoded was kept
};

// Decoded straight into what the page image needs: the dots, or the window's preview.
PageDecode DecodeIntoPage(PictureDecoder& decoder, const std::string& path, const PageChoices& choices,
                          PreparedPage& made) {
    PageDecode decode;
    if (choices.Prepare.Given()) {
        PreparedDots prepared(choices.Prepare, choices.Inverse);
        decode.Outcome = decoder.Decode(path, choices.Frame, prepared);
        decode.Complete = prepared.Complete();
        if (decode.Outcome.Ok && decode.Complete) {
            made.Result = prepared.Result();
            if (made.Result.Size() == DotSize{}) PackDots(made.Result, made.Buffer);
        }
        return decode;
    }
    // The window's way: stretched over the preview and read back dot by dot.
    Preview preview(Preview::DefaultBackColor);
    decode.Outcome = DecodeIntoPreview(decoder, path, choices.Frame, preview);
    decode.Complete = decode.Outcome.Ok;
    if (decode.Outcome.Ok) {
        Digitize(preview, choices.Inverse, made.Buffer);
        made.Result = UnpackDots(made.Buffer);
    }
    return decode;
}

// Every frame into `sink` as the decoder lays them; `take` keeps each once the sink holds it whole,
// false when it cannot, which ends the decode.
PageDecode DecodeEveryFrame(PictureDecoder& decoder, const std::string& path, RowSink& sink,
                            const std::function<bool()>& take, std::vector<int>& delaysMs) {
    PageDecode decode;
    decode.Complete = true;
    decode.Outcome = decoder.DecodeFrames(path, sink, [&](int, int delayMs) {
        decode.Complete = sink.Complete();
        if (!decode.Complete) return false;
        decode.Kept = take();
        if (decode.Kept) delaysMs.push_back(delayMs);
        return decode.Kept;
    });
    return decode;
}

std::string FramesOverBudgetText() {
    return "its frames take more than the " + std::to_string(PictureMemoryLimit >> 20) +
           " MB of memory a picture may use; cut it into shorter animations";
}

void ExplainFailure(PictureDecoder& decoder, const std::string& path, int frame, const PageDecode& decode,
                    PreparedPage& made) {
    if (!decode.Outcome.Ok)
        made.Error = decode.Outcome.Error.empty() ? "the picture cannot be loaded" : decode.Outcome.Error;
    else
        made.Error = UndeliveredRowsText();
    // Past the last frame only if the picture itself loads: a broken file stays unreadable.
    if (frame > 0) {
        NoRows nothing;
        const DecodeOutcome first = decoder.Decode(path, 0, nothing);
        made.Frames = first.Frames;
        made.NoSuchFrame = first.Ok && frame >= first.Frames;
    }
}

// Serves the one picture it holds, whatever file or frame is asked for.
class HeldPicture final : public PictureDecoder {
public:
    explicit HeldPicture(const DecodedPicture& picture) : picture_(picture) {}
    DecodeOutcome Decode(const std::string&, int, RowSink& sink) override {
        DecodeOutcome outcome;
        outcome.Ok = DeliverRows(picture_, sink);
        if (!outcome.Ok) outcome.Error = UndeliveredRowsText();
        return outcome;
    }

private:
    const DecodedPicture& picture_;
};

}  // namespace

PreparedPage PreparePage(const DecodedPicture& picture, const PageChoices& choices) {
    HeldPicture held(picture);
    PageChoices first = choices;
    first.Frame = 0;
    return PreparePage(held, {}, first);
}

PreparedPage PreparePage(PictureDecoder& decoder, const std::string& path, const PageChoices& choices) {
    PreparedPage made;
    const PageDecode decode = DecodeIntoPage(decoder, path, choices, made);
    made.Frames = decode.Outcome.Frames;
    made.DelayMs = decode.Outcome.DelayMs;
    made.Unclaimed = decode.Outcome.Unclaimed;
    if (decode.Outcome.Ok && decode.Complete)
        made.Loaded = true;
    else
        ExplainFailure(decoder, path, choices.Frame, decode, made);
    return made;
}

PreparedFrames PrepareFrames(PictureDecoder& decoder, const std::string& path, const PageChoices& choices) {
    PreparedFrames made;
    // The frames are all held at once, charged as they are kept: a small file of many frames must
    // not hold more than a picture.
    std::string overBudget;
    PageDecode decode;
    if (choices.Prepare.Given()) {
        made.Frames = PackedFrames(choices.Prepare.Shape.Size);
        PreparedDots prepared(choices.Prepare, choices.Inverse);
        decode = DecodeEveryFrame(
            decoder, path, prepared, [&] { return made.Frames.Add(prepared.Result(), overBudget); }, made.DelaysMs);
    } else {
        // The window's way for each frame, on a preview cleared between them.
        Preview preview(Preview::DefaultBackColor);
        PreviewStretch stretch(preview, 0, 0, Preview::ScaleWidth, Preview::ScaleHeight);
        decode = DecodeEveryFrame(
            decoder, path, stretch,
            [&] {
                DisplayBuffer buffer{};
                Digitize(preview, choices.Inverse, buffer);
                preview.Clear();
                return made.Frames.Add(buffer, overBudget);
            },
            made.DelaysMs);
    }
    made.Loaded = decode.Outcome.Ok && decode.Complete && decode.Kept;
    made.Unclaimed = decode.Outcome.Unclaimed;
    made.FailedFrame = static_cast<int>(made.Frames.Count());
    if (!decode.Kept)
        made.Error = FramesOverBudgetText();
    else if (!decode.Outcome.Ok)
        made.Error = decode.Outcome.Error.empty() ? "the picture cannot be loaded" : decode.Outcome.Error;
    else if (!decode.Complete)
        made.Error = UndeliveredRowsText();
    if (!made.Loaded) {
        made.Frames.Clear();
        made.DelaysMs.clear();
    }
    return made;
}

}  // namespace qelt::image
