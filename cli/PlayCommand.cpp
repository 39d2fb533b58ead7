// qelt play: frames on the display at their times, from pictures, a stream or a video.
#include "cli/PlayCommand.h"

#include "backends/Backends.h"
#include "cli/Options.h"
#include "cli/PageImage.h"
#include "cli/PictureOptions.h"
#include "cli/SystemPictureDecoder.h"
#include "cli/UsageError.h"
#include "cli/VideoProgram.h"
#include "play/AheadSource.h"
#include "play/DisplayShow.h"
#include "play/FrameStream.h"
#include "play/PageList.h"
#include "play/Player.h"
#include "support/Console.h"
#include "support/WholeNumber.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <ostream>

namespace qelt::cli {

namespace {

// A delay this short is what editors write for "as fast as you can"; viewers show a tenth of a second.
constexpr int ShortestFileDelayMs = 10;
constexpr int FastFileDelayMs = 100;
constexpr double ProgressEvery = 0.25;  // seconds between redraws of the progress line

// What Parse fills in and Run acts on. The initial values stand for options not given. It is
// complete only when Parse returns no complaint and Help is false, because Parse returns early in
// both of those cases.
struct PlayRequest {
    std::vector<std::string> Sources;
    PictureChoice Choice;
    double DelayMs = 1000;
    double Fps = 0;  // 0: the sources' own times
    play::PlayOptions Timing;
    play::StreamFormat Input = play::StreamFormat::Pbm;
    play::LogDetail Detail = play::LogDetail::FirstFrame;
    bool Help = false;
};

// Seconds, or [H:]M:S with the seconds possibly fractional.
std::optional<double> TimeValue(const std::string& text) {
    double total = 0;
    std::size_t start = 0;
    int parts = 0;
    for (;;) {
        const std::size_t colon = text.find(':', start);
        const std::string part = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        const std::optional<double> value = Number(part);
        // At most three parts, none negative, and only the last may have a fraction, so "1.5:00"
        // fails. Parts are not held below 60: "0:90" is 90 seconds. An empty part, as in "1:", is
        // no number and fails too.
        if (!value || *value < 0 || ++parts > 3 || (colon != std::string::npos && *value != std::floor(*value)))
            return std::nullopt;
        // Each further part raises what came before by 60: "1:02:03.5" goes 1, 62, 3723.5.
        total = total * 60 + *value;
        if (colon == std::string::npos) return total;
        start = colon + 1;
    }
}

std::string ReadTiming(const ParsedArgs& parsed, PlayRequest& request) {
    if (const std::string* value = parsed.Last("--delay")) {
        const std::optional<double> ms = Number(*value);
        if (!ms || *ms <= 0 || *ms > 86'400'000) return "--delay takes milliseconds above 0, not '" + *value + "'";
        request.DelayMs = *ms;
    }
    if (const std::string* value = parsed.Last("--fps")) {
        const std::optional<double> fps = Number(*value);
        if (!fps || *fps <= 0 || *fps > 10000)
            return "--fps takes frames a second above 0 (up to 10000), not '" + *value + "'";
        request.Fps = *fps;
    }
    if (const std::string* value = parsed.Last("--loop")) {
        // "forever" is passed on as 0. Typed numbers start at 1, so a typed 0 is refused and
        // cannot mean endless play by accident.
        const std::optional<int> passes = *value == "forever" ? 0 : support::ReadWholeNumber(*value, 1, 1'000'000);
        if (!passes) return "--loop takes a whole number of plays from 1 or forever, not '" + *value + "'";
        request.Timing.Passes = *passes;
    }
    for (const char* option : {"--start", "--duration"}) {
        const std::string* value = parsed.Last(option);
        if (value == nullptr) continue;
        const std::optional<double> seconds = TimeValue(*value);
        if (!seconds) return std::string(option) + " takes a time in seconds or [H:]M:S, not '" + *value + "'";
        (std::string(option) == "--start" ? request.Timing.Start : request.Timing.Duration) = *seconds;
    }
    return {};
}

std::string Parse(const Args& args, PlayRequest& request) {
    ParsedArgs parsed;
    if (std::string complaint = ParseArgs(args, CommandPlay, parsed); !complaint.empty()) return complaint;
    request.Help = parsed.Help;
    // Returns before the sources are looked at, so --help needs no picture beside it.
    if (request.Help) return {};
    if (parsed.Words.empty()) return "nothing to play given; qelt play --help lists the options";
    request.Sources = parsed.Words;
    if (std::string complaint = ReadPictureOptions(parsed, request.Choice); !complaint.empty()) return complaint;
    if (std::string complaint = ReadTiming(parsed, request); !complaint.empty()) return complaint;
    request.Detail = parsed.Has("--verbose") ? play::LogDetail::Every : play::LogDetail::FirstFrame;

    // The rules from here on join several options, so they come after the single values have been
    // read.
    const bool stream = request.Sources.front() == "-";
    // Looks at every place, so "a.gif -" is refused too. Past this loop "-" can only be the sole
    // source, which is why `stream` needs to test just the first.
    for (const std::string& source : request.Sources)
        if (source == "-" && request.Sources.size() > 1) return "standard input (-) plays alone";
    if (parsed.Has("--input")) {
        if (!stream) return "--input is for standard input (-)";
        int index = 0;
        std::string complaint;
        if (!Choose(parsed, "--input", InputChoices, index, complaint)) return complaint;
        request.Input = index == 1 ? play::StreamFormat::Raw : play::StreamFormat::Pbm;
    }
    // A PBM stream without --fps gets DefaultStreamFps in Run, but a raw one has to name its rate;
    // --delay does not count as one.
    if (stream && request.Input == play::StreamFormat::Raw && request.Fps == 0)
        return "--input raw needs --fps N: raw page images carry no time";
    if (stream && request.Timing.Passes != 1) return "--loop cannot replay standard input";
    return {};
}

// Takes the first that applies: --fps, then --delay when the picture has no delay of its own (a
// negative delayMs), then the file's delay. So --delay does not override a GIF's times. Without
// --fps, 10 ms becomes 0.1 s, 20 ms stays 0.02 s, and -1 gives the default 1 s.
double FrameSeconds(const PlayRequest& request, int delayMs) {
    if (request.Fps > 0) return 1 / request.Fps;
    if (delayMs < 0) return request.DelayMs / 1000;
    return (delayMs <= ShortestFileDelayMs ? FastFileDelayMs : delayMs) / 1000.0;
}

// Every frame of every picture, prepared before the play so that their times are kept.
struct PictureFrames {
    std::vector<play::TimedPage> Pages;
    bool Video = false;  // the one source is no picture: a video
    std::string Error;
};

// Gathers the frames of all sources, in the order given, into one list held in memory. The first
// source that fails ends the work, and the caller has to look at Video and Error before using
// Pages.
PictureFrames PreparePictures(const PlayRequest& request) {
    const std::unique_ptr<image::PictureDecoder> decoder = SystemPictureDecoder();
    PictureFrames made;
    for (const std::string& source : request.Sources) {
        // One decode for all the frames: each decoded from the start made a long GIF wait.
        const image::PreparedFrames frames = MakeFrames(*decoder, source, request.Choice);
        // Tested before Loaded, so that a lone file the decoder does not claim is passed back as a
        // video and not as an error. With several sources it goes on to the Loaded test instead,
        // so a video cannot be mixed with pictures.
        if (frames.Unclaimed && request.Sources.size() == 1) {
            made.Video = true;
            return made;
        }
        if (!frames.Loaded) {
            const int frame = frames.FailedFrame;
            made.Error = "the picture " + source + " cannot be loaded" +
                         (frame > 0 ? " at frame " + std::to_string(frame) : std::string()) + ": " + frames.Error;
            return made;
        }
        // Frames and delays are matched by index, so DelaysMs needs an entry for each frame.
        for (std::size_t k = 0; k < frames.Frames.Count(); ++k)
            made.Pages.push_back({frames.Frames.PageImage(k), FrameSeconds(request, frames.DelaysMs[k])});
    }
    return made;
}

// The line a terminal sees redrawn in place while the play runs.
class ProgressLine {
public:
    ProgressLine(std::ostream& err, bool shown) : err_(err), shown_(shown) {}
    void Update(const play::PlayProgress& progress) {
        // Updates closer than ProgressEvery to the last drawn one are skipped: after a line at 1.0
        // s the next comes at 1.25 s or later.
        if (!shown_ || progress.Seconds - drawn_ < ProgressEvery) return;
        drawn_ = progress.Seconds;
        char line[128];
        const double rate = progress.Seconds > 0 ? progress.Shown / progress.Seconds : 0;
        // The carriage return goes back to the start of the line, and the closing escape erases
        // what a longer line left behind. The frame number counts dropped frames but the rate does
        // not: 90 shown and 10 dropped in 3 s read as frame 100 and 30.0 fps.
        std::snprintf(line, sizeof line, "\r%8.1f s  frame %d  %.1f fps  %d dropped\033[K", progress.Seconds,
                      progress.Shown + progress.Dropped, rate, progress.Dropped);
        err_ << line << std::flush;
        dirty_ = true;
    }
    void Clear() {
        // Writes only when a line was drawn, so error output that is not a terminal gets no
        // control codes.
        if (dirty_) err_ << "\r\033[K" << std::flush;
        dirty_ = false;
    }

private:
    std::ostream& err_;
    bool shown_;
    // Starts one interval below zero, so the first update is drawn even at 0 seconds.
    double drawn_ = -ProgressEvery;
    bool dirty_ = false;
};

std::string Summary(const play::PlayResult& result) {
    char line[160];
    std::snprintf(line, sizeof line, "%d frame%s shown, %d dropped, %.1f frames a second over %.2f s", result.Shown,
                  result.Shown == 1 ? "" : "s", result.Dropped, result.Rate(), result.Seconds);
    return line;
}

// Turns the way a play ended into messages and an exit code, with the summary on `out` and
// complaints on `err`. PlaySource calls it after show.Close(), so what it asks of the link has to
// outlast the closing.
int Outcome(const play::PlayResult& result, const play::FrameSource& source, play::DisplayShow& show, std::ostream& out,
            std::ostream& err) {
    device::DeviceLink& link = show.Link();
    if (result.End == play::PlayEnd::ShowFailed) {
        // Without a controller there is no summary, as nothing was played; denied access is told
        // apart from absence because the user can cure it.
        if (!link.Found()) {
            if (link.AccessDenied())
                err << "qelt play: the controller is present but access to it was denied: install the udev rule "
                       "(see the README section \"Device access\").\n";
            else
                err << "qelt play: no controller (vendor 2007, product 484F) was found; nothing was played.\n";
            return ExitFailure;
        }
        out << Summary(result) << '\n';
        if (link.NoOutputReport())
            err << "qelt play: the controller reports no output report, so nothing was written; the "
                   "\"Output Report Byte Length\" line in the log says why.\n";
        else
            err << "qelt play: a report of frame " << result.Shown + result.Dropped
                << " was not written in full; the WriteFile entries above say why.\n";
        return ExitFailure;
    }
    out << Summary(result) << '\n';
    // A note is a remark only: it is printed for each end except a failed show and leaves the exit
    // code as it is.
    if (const std::string note = source.Note(); !note.empty()) err << "qelt play: " << note << '\n';
    if (result.End == play::PlayEnd::SourceFailed) {
        err << "qelt play: " << result.Error << '\n';
        return ExitFailure;
    }
    if (result.End == play::PlayEnd::Stopped) return ExitInterrupted;
    return ExitOk;
}

// The common last stage for streams, videos and pictures: it makes the platform, plays the source
// to its end and reports. The source stays the caller's.
int PlaySource(play::FrameSource& source, const PlayRequest& request, std::ostream& out, std::ostream& err) {
    std::string error;
    std::unique_ptr<platform::HidPlatform> hid = backends::CreatePlatform(backends::SelectedBackendName(), error);
    if (!hid) {
        err << "qelt play: " << error << '\n';
        return ExitUsage;
    }
    play::DisplayShow show(*hid, request.Detail, [&out](const std::string& line) { out << line << '\n'; });
    ProgressLine progress(err, support::StandardErrorIsTerminal());
    // A copy, as the request is const. The progress callback holds a reference to a local of this
    // call, so these options must not be kept beyond it.
    play::PlayOptions timing = request.Timing;
    timing.StopRequested = [] { return support::InterruptRequested(); };
    timing.Progress = [&progress](const play::PlayProgress& p) { progress.Update(p); };
    const play::PlayResult result = play::Play(source, show, timing);
    // Cleared before the summary and any complaint are written, which would otherwise run into the
    // half-finished progress line.
    progress.Clear();
    out << std::flush;
    show.Close();
    return Outcome(result, source, show, out, err);
}

// Settles the source in order: standard input, then video, then pictures. Only an attempt to
// decode tells a video from a picture, so PreparePictures runs first for any named file.
int Run(VideoOpener video, const Args& args, std::ostream& out, std::ostream& err) {
    PlayRequest request;
    if (const std::string complaint = Parse(args, request); !complaint.empty())
        return UsageError("play", complaint, err);
    if (request.Help) {
        out << CommandUsage(CommandPlay);
        return ExitOk;
    }
    // Set up before any input is read, so an interrupt during a long preparation is caught as well
    // as one during the play.
    support::CatchInterrupt();
    if (request.Sources.front() == "-") {
        // Has to come before the first read, since text mode would alter bytes of binary frames on
        // Windows.
        support::BinaryStandardInput();
        const double fps = request.Fps > 0 ? request.Fps : DefaultStreamFps;
        play::FrameStream stream(support::ReadStandardInput, request.Input, fps, play::PreparedAs(request.Choice.Page));
        return PlaySource(stream, request, out, err);
    }
    PictureFrames pictures = PreparePictures(request);
    if (pictures.Video) {
        // With no opener the unparsed arguments go to PlayVideo, which starts over from them. A
        // PlayVideo that comes back through RunPlayWith has to bring an opener, or the two would
        // call each other without end.
        if (video == nullptr) return PlayVideo(args, out, err);
        std::string error;
        play::VideoChoice asked = play::VideoFor(request.Sources.front(), request.Choice.Page);
        asked.Fps = request.Fps;
        // The start goes to the opener here and also to the player, through request.Timing.
        asked.Start = request.Timing.Start;
        // Declared before `ahead`, which works on it, so it is destroyed after it.
        std::unique_ptr<play::FrameSource> source = video(asked, error);
        if (!source) {
            err << "qelt play: " << request.Sources.front() << ": " << error << '\n';
            return ExitFailure;
        }
        // A video frame's decode overlaps the send of the one before.
        play::AheadSource ahead(*source);
        return PlaySource(ahead, request, out, err);
    }
    if (!pictures.Error.empty()) {
        err << "qelt play: " << pictures.Error << '\n';
        return ExitFailure;
    }
    play::PageList pages(std::move(pictures.Pages));
    return PlaySource(pages, request, out, err);
}

}  // namespace

// Exceptions from parsing, decoding or playing end here as one line and ExitFailure, such as
// running out of memory over a long GIF. Only those derived from std::exception are caught.
int RunPlayWith(VideoOpener video, const Args& args, std::ostream& out, std::ostream& err) {
    try {
        return Run(video, args, out, err);
    } catch (const std::exception& e) {
        err << "qelt play: " << e.what() << '\n';
        return ExitFailure;
    }
}

// Gives no opener, so a video that Run comes upon goes to PlayVideo and is not opened in this
// call.
int RunPlay(const Args& args, std::ostream& out, std::ostream& err) { return RunPlayWith(nullptr, args, out, err); }

}  // namespace qelt::cli
