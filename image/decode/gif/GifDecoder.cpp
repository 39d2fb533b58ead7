#include "image/decode/gif/GifDecoder.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/gif/FrameWalk.h"
#include "image/decode/gif/GifSource.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace qelt::image {

namespace {

// The kept rows of one drawing walk, and their copy for a frame to be restored, stay under 24 MiB;
// a sink that wants more rows of a later frame (the command line's preparation wants every one)
// gets them in bands of that size, each band a walk of its own.
constexpr std::uint64_t BandBytes = std::uint64_t{12} << 20;
// A walk through every frame keeps what any frame reaches of the screen, and a copy for a frame to
// be restored, up to this much (a 4096 x 4096 screen of frames that cover it); more is walked
// frame by frame in bands, each frame walking the file again.
constexpr std::uint64_t EveryFrameBytes = std::uint64_t{64} << 20;
// Frame by frame, each frame walks the file from its start again, so the work grows with the square
// of the frames; screens that large hold a few frames in any real file.
constexpr int MostFramesApart = 500;

struct WalkResult {
    DecodeOutcome Outcome;
    int FirstDrawn = 0;
    int Width = 0;
    int Height = 0;
    int DelayMs = -1;
    std::vector<gif::RowSpan> Reached;
};

// One walk over the file from its start.
WalkResult Walk(const PictureFile& file, int wanted, RowSink& sink, const gif::WalkPlan& plan, std::int64_t& decoded) {
    WalkResult result;
    if (std::fseek(file.Stream, 0, SEEK_SET) != 0) {
        result.Outcome = DecodeOutcome::Refused("the file cannot be read again");
        return result;
    }
    gif::Source source;
    source.Stream = file.Stream;
    int error = 0;
    const gif::GifHandle gif = gif::OpenGif(source, error);
    if (!gif) {
        result.Outcome = DecodeOutcome::Refused(TruncatedText(gif::LibraryText(error)));
        return result;
    }
    gif::FrameWalk walk(gif.get(), source, wanted, sink, plan, decoded);
    result.Outcome = walk.Run();
    result.FirstDrawn = walk.FirstDrawn();
    result.Width = walk.Width();
    result.Height = walk.Height();
    result.DelayMs = walk.DelayMs();
    result.Reached = std::move(walk.Reached());
    return result;
}

}  // namespace

bool GifDecoder::Claims(const std::uint8_t* head, std::size_t length) const {
    return length >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0);
}

std::string GifDecoder::HeadProblem(const std::uint8_t* head, std::size_t length) const {
    return gif::HeadProblem(head, length);
}

DecodeOutcome GifDecoder::Decode(const PictureFile& file, int frame, Orientation turn, RowSink& sink) {
    const int wanted = frame < 0 ? -1 : frame;
    std::int64_t decoded = 0;
    const WalkResult survey = Walk(file, wanted, sink, gif::WalkPlan{}, decoded);
    if (!survey.Outcome.Ok) return survey.Outcome;
    const int frames = survey.Outcome.Frames;
    sink.Begin({survey.Width, survey.Height, turn});

    // Frame 0 goes to the sink as it is decoded, in one walk; a later frame is laid over the kept
    // rows (wanted, and reached by a frame), a band of them at a time.
    const int bandRows =
        wanted == 0 ? survey.Height
                    : static_cast<int>(std::max<std::uint64_t>(1, BandBytes / (std::uint64_t(survey.Width) * 4)));
    int y = 0;
    while (y < survey.Height) {
        gif::WalkPlan plan;
        plan.Survey = false;
        plan.FirstDrawn = survey.FirstDrawn;
        plan.BandFirst = y;
        plan.Reached = &survey.Reached;
        int rows = 0;
        for (; y < survey.Height && rows < bandRows; ++y)
            if (wanted == 0 || (sink.Wants(y) && !survey.Reached[static_cast<std::size_t>(y)].Empty())) ++rows;
        plan.BandLast = y - 1;
        DecodeOutcome band = Walk(file, wanted, sink, plan, decoded).Outcome;
        if (!band.Ok) return DecodeOutcome::Refused(std::move(band.Error), frames);
    }
    if (!sink.Complete()) return DecodeOutcome::Refused(TruncatedText("rows are missing"), frames);
    DecodeOutcome outcome = DecodeOutcome::Decoded(frames);
    outcome.DelayMs = survey.DelayMs;
    return outcome;
}

DecodeOutcome GifDecoder::DecodeFrames(const PictureFile& file, Orientation turn, RowSink& sink,
                                       const FrameDone& done) {
    constexpr int Every = std::numeric_limits<int>::max();
    std::int64_t decoded = 0;
    gif::WalkPlan plan;
    plan.EveryFrame = true;
    const WalkResult survey = Walk(file, Every, sink, plan, decoded);
    if (!survey.Outcome.Ok) return survey.Outcome;
    // What the frames reach is kept from frame to frame, with a copy for a frame to be restored.
    std::uint64_t reached = 0;
    for (const gif::RowSpan& span : survey.Reached) reached += static_cast<std::uint64_t>(span.Width());
    if (4 * reached > EveryFrameBytes) {
        if (survey.Outcome.Frames > MostFramesApart)
            return DecodeOutcome::Refused("its " + std::to_string(survey.Outcome.Frames) + " frames on a screen of " +
                                              PictureSizeText(survey.Width, survey.Height) + " are more than the " +
                                              std::to_string(MostFramesApart) +
                                              " that can be made one by one; convert single frames with --frame N",
                                          survey.Outcome.Frames);
        return FormatDecoder::DecodeFrames(file, turn, sink, done);
    }

    plan.Survey = false;
    plan.BandLast = survey.Height - 1;
    plan.Reached = &survey.Reached;
    plan.Turn = turn;
    plan.Done = &done;
    DecodeOutcome outcome = Walk(file, Every, sink, plan, decoded).Outcome;
    outcome.Frames = survey.Outcome.Frames;
    return outcome;
}

}  // namespace qelt::image
