// qelt send: the LCD, Eprom and Show Eprom buttons from the command line, several slots at a time.
#include "cli/SendCommand.h"

#include "commands/ControllerCommands.h"
#include "protocol/ControllerProtocol.h"
#include "device/DeviceLink.h"
#include "device/DiagnosticLog.h"
#include "cli/Options.h"
#include "cli/PageImage.h"
#include "cli/PictureOptions.h"
#include "cli/SystemPictureDecoder.h"
#include "image/prepare/Dots.h"
#include "cli/UsageError.h"
#include "backends/Backends.h"
#include "support/WholeNumber.h"

#include <chrono>
#include <exception>
#include <optional>
#include <ostream>

namespace qelt::cli {

namespace {

enum class Button { Lcd, Eprom, Show };

// What one command line asks for, filled in by ParseSendArgs. Slot and AllFrames matter only for
// Eprom, and Pictures stays empty for Show.
struct SendRequest {
    Button Target = Button::Show;
    int Slot = 0;
    std::vector<std::string> Pictures;
    PictureChoice Choice;
    bool AllFrames = false;
    bool Quiet = false;
    bool Help = false;
};

// Only whole slot numbers: a typed "1.5" would straddle two slots, and "abc" would mean slot 0.
// A slot is written in at most three digits ("063").
std::optional<int> WholeSlot(const std::string& text) {
    if (text.size() > 3) return std::nullopt;
    return support::ReadWholeNumber(text, 0, protocol::HighestSlot);
}

bool ParseSendArgs(const Args& args, SendRequest& request, std::string& error) {
    if (args.empty()) {
        error = "say what to send: lcd, eprom or show";
        return false;
    }
    if (args[0] == "--help" || args[0] == "-h") {
        request.Help = true;
        return true;
    }
    ParsedArgs parsed;
    if (error = ParseArgs(Args(args.begin() + 1, args.end()), CommandSend, parsed); !error.empty()) return false;
    if (parsed.Help) {
        request.Help = true;
        return true;
    }
    if (error = ReadPictureOptions(parsed, request.Choice); !error.empty()) return false;
    if (request.Choice.Page.Prepare.Shape.Size != image::DotSize{}) {
        error = "the display takes 128 x 64 dots: send takes no other --size";
        return false;
    }
    request.AllFrames = parsed.Has("--all-frames");
    request.Quiet = parsed.Has("--quiet");
    const std::vector<std::string>& words = parsed.Words;

    const std::string& target = args[0];
    if (target == "lcd") {
        request.Target = Button::Lcd;
        if (words.size() != 1)
            error = "send lcd takes one PICTURE";
        else if (request.AllFrames)
            error = "--all-frames is for send eprom";
        else
            request.Pictures = words;
    } else if (target == "eprom") {
        request.Target = Button::Eprom;
        if (words.size() < 2) {
            error = "send eprom takes a SLOT and one or more PICTUREs";
        } else if (const std::optional<int> slot = WholeSlot(words[0]); !slot) {
            error = commands::SlotOutOfRangeText(words[0]);
        } else if (request.AllFrames && request.Choice.FrameGiven) {
            error = "--all-frames and --frame cannot be used together";
        } else {
            request.Slot = *slot;
            request.Pictures.assign(words.begin() + 1, words.end());
        }
    } else if (target == "show") {
        request.Target = Button::Show;
        const bool onlyQuiet = parsed.Given.size() == (request.Quiet ? 1u : 0u);
        if (!words.empty() || !onlyQuiet) error = "send show takes no picture and no options but --quiet";
    } else {
        error = "unknown target '" + target + "': use lcd, eprom or show";
    }
    return error.empty();
}

// One page image to send, and where it came from for the progress line.
struct Page {
    image::DisplayBuffer Buffer{};
    std::string Picture;
    int Frame = 0;
    int Frames = 1;
};

// The refusal of `count` pictures from `slot` that do not fit; empty when they do.
std::string Overflow(std::size_t count, int slot) {
    // Three pictures from slot 5 end at 5 + 3 - 1 = 7, the last slot that must exist.
    const int last = slot + static_cast<int>(count) - 1;
    if (last <= protocol::HighestSlot) return {};
    return std::to_string(count) + " pictures from slot " + std::to_string(slot) + " would need slots up to " +
           std::to_string(last) + ", past the last slot " + std::to_string(protocol::HighestSlot);
}

// Every picture (and with --all-frames every frame) made into its page image before anything is
// sent; empty with `error` set. `notes` hears of pictures with frames left out.
std::vector<Page> MakePages(const SendRequest& request, std::ostream& notes, std::string& error) {
    const std::unique_ptr<image::PictureDecoder> decoder = SystemPictureDecoder();
    std::vector<Page> pages;
    for (std::size_t p = 0; p < request.Pictures.size(); ++p) {
        const std::string& picture = request.Pictures[p];
        const int frame = request.Choice.Page.Frame;
        const image::PreparedPage made = MakePageImage(*decoder, picture, frame, request.Choice);
        if (!made.Loaded) {
            error = made.NoSuchFrame ? "--frame " + std::to_string(frame) + ": " + made.Error
                                     : "cannot load the picture " + picture + ": " + made.Error;
            return {};
        }
        pages.push_back({made.Buffer, picture, frame, made.Frames});
        // Said even with --quiet, which quiets the log: the other frames are left out.
        if (made.Frames > 1 && !request.AllFrames && !request.Choice.FrameGiven)
            notes << "qelt send: the picture " << picture << " has " << made.Frames << " frames; "
                  << (request.Target == Button::Eprom
                          ? "frame 0 of " + std::to_string(made.Frames) +
                                " is stored (--frame N takes another, --all-frames stores them all)\n"
                          : "frame 0 is shown (--frame N takes another)\n");
        // What is known to be needed, checked before the other frames are made: this picture's
        // frames and one slot for each picture left.
        const std::size_t frames = request.AllFrames ? static_cast<std::size_t>(made.Frames - frame) : 1;
        const std::size_t needed = pages.size() - 1 + frames + (request.Pictures.size() - p - 1);
        if (request.Target == Button::Eprom) error = Overflow(needed, request.Slot);
        if (!error.empty()) return {};
        if (!request.AllFrames || made.Frames < 2) continue;
        // The other frames in one decode: an animation's frames are laid once, not again for each.
        const image::PreparedFrames all = MakeFrames(*decoder, picture, request.Choice);
        if (!all.Loaded || all.Frames.Count() != static_cast<std::size_t>(made.Frames)) {
            error = "cannot load the picture " + picture + ": " +
                    (all.Error.empty() ? "its frames cannot be read" : all.Error);
            return {};
        }
        for (int k = 1; k < made.Frames; ++k) {
            pages.push_back({all.Frames.PageImage(static_cast<std::size_t>(k)), picture, k, made.Frames});
        }
    }
    return pages;
}

// The slot as typed on the command line: a text with no list item selected.
class ArgumentSlot final : public commands::SlotField {
public:
    explicit ArgumentSlot(std::string text) : text_(std::move(text)) {}
    std::string Text() const override { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    int ListIndex() const override { return index_; }
    void SetListIndex(int index) override { index_ = index; }

private:
    std::string text_;
    int index_ = -1;
};

// Every line the log receives goes out; the log's own trimming does not reach the stream. It is
// flushed with the first line a tenth of a second after the last flush, and at the end, so a reader
// follows the log without a write call for each of the millions of lines a search through a
// crowded machine makes.
class StreamLines final : public device::LogObserver {
public:
    explicit StreamLines(std::ostream& out) : out_(out) {}
    void LineAdded(const std::string& text) override {
        out_ << text << '\n';
        const auto now = std::chrono::steady_clock::now();
        if (now - flushed_ < std::chrono::milliseconds(100)) return;
        out_.flush();
        flushed_ = now;
    }
    void LineRemoved(int) override {}
    void SelectionChanged(int) override {}
    ~StreamLines() override { out_.flush(); }

private:
    std::ostream& out_;
    std::chrono::steady_clock::time_point flushed_{};
};

// The lines the command line's log keeps while it streams them: far more than the window's list
// keeps after a send, so that the link's own trimming works as there.
constexpr std::size_t CommandLineLogLines = 4000;

std::string Outcome(const SendRequest& request, std::size_t pages) {
    switch (request.Target) {
        case Button::Lcd:
            return "Sent to the display.";
        case Button::Show:
            return "Asked the controller to show its EEPROM.";
        case Button::Eprom:
            break;
    }
    if (pages == 1) return "Stored in slot " + std::to_string(request.Slot) + ".";
    return "Stored in slots " + std::to_string(request.Slot) + " to " +
           std::to_string(request.Slot + static_cast<int>(pages) - 1) + ".";
}

int Send(platform::HidPlatform& hid, const SendRequest& request, std::ostream& out, std::ostream& err) {
    // Everything that can be refused is refused before the first report.
    std::vector<Page> pages(1);
    if (request.Target != Button::Show) {
        std::string error;
        pages = MakePages(request, err, error);
        if (pages.empty()) {
            return UsageError("send", error + "; nothing was sent.", err);
        }
    }

    device::DiagnosticLog log(CommandLineLogLines);
    StreamLines stream(out);
    if (!request.Quiet) log.AddObserver(&stream);
    device::DeviceLink link(hid, log);
    image::DisplayBuffer displayBuffer{};
    ArgumentSlot slotField(std::to_string(request.Slot));
    commands::ControllerCommands buttons(link, displayBuffer, slotField);
    switch (request.Target) {
        case Button::Lcd:
            displayBuffer = pages.front().Buffer;
            buttons.Lcd();
            break;
        case Button::Eprom:
            for (std::size_t i = 0; i < pages.size(); ++i) {
                const int slot = request.Slot + static_cast<int>(i);
                const Page& page = pages[i];
                if (!request.Quiet) {
                    out << std::flush;  // the log so far before the progress line
                    err << "qelt send: slot " << slot << ": " << page.Picture;
                    if (page.Frames > 1) err << " frame " << page.Frame;
                    err << " (" << i + 1 << " of " << pages.size() << ")\n" << std::flush;
                }
                displayBuffer = page.Buffer;
                slotField.SetText(std::to_string(slot));
                buttons.Eprom();
                if (!link.Found()) break;
            }
            break;
        case Button::Show:
            buttons.ShowEprom();
            break;
    }
    link.CloseDeviceHandles();
    if (!request.Quiet) log.RemoveObserver(&stream);

    if (!link.Found()) {
        if (link.AccessDenied())
            err << "qelt send: the controller is present but access to it was denied: install the udev rule "
                   "(see the README section \"Device access\").\n";
        else
            err << "qelt send: no controller (vendor 2007, product 484F) was found; nothing was sent.\n";
        return ExitFailure;
    }
    // With --quiet the log was not printed, so the pointer to it says how to see it.
    const char* seeTheLog = request.Quiet ? " (run it again without --quiet to see the log)" : "";
    if (link.NoOutputReport()) {
        err << "qelt send: the controller reports no output report, so nothing was written; the "
               "HidD_GetPreparsedData entry and the \"Output Report Byte Length\" line in the log say why"
            << seeTheLog << ".\n";
        return ExitFailure;
    }
    if (!link.AllWritesComplete()) {
        err << "qelt send: a report was not written in full; the WriteFile entries in the log say why" << seeTheLog
            << ".\n";
        return ExitFailure;
    }
    if (request.Quiet) out << Outcome(request, pages.size()) << '\n';
    return ExitOk;
}

int ParseAndSend(platform::HidPlatform* chosen, const Args& args, std::ostream& out, std::ostream& err) {
    try {
        SendRequest request;
        std::string error;
        if (!ParseSendArgs(args, request, error)) return UsageError("send", error, err);
        if (request.Help) {
            out << CommandUsage(CommandSend);
            return ExitOk;
        }
        if (chosen) return Send(*chosen, request, out, err);

        std::unique_ptr<platform::HidPlatform> selected =
            backends::CreatePlatform(backends::SelectedBackendName(), error);
        if (!selected) return UsageError("send", error, err);
        return Send(*selected, request, out, err);
    } catch (const std::exception& e) {
        err << "qelt send: " << e.what() << '\n';
        return ExitFailure;
    }
}

}  // namespace

int RunSend(const Args& args, std::ostream& out, std::ostream& err) { return ParseAndSend(nullptr, args, out, err); }

int RunSendOn(platform::HidPlatform& hid, const Args& args, std::ostream& out, std::ostream& err) {
    return ParseAndSend(&hid, args, out, err);
}

}  // namespace qelt::cli
