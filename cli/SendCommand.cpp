#include "cli/SendCommand.h"

#include "commands/ControllerCommands.h"
#include "device/DeviceLink.h"
#include "device/DiagnosticLog.h"
#include "image/Digitizer.h"
#include "image/PictureOpen.h"
#include "image/Preview.h"
#include "image/qt/QtPictureDecoder.h"
#include "platform/Backends.h"

#include <exception>
#include <ostream>

namespace qelt::cli {

namespace {

enum class Button { Lcd, Eprom, Show };

struct SendRequest {
    Button Target = Button::Show;
    std::string Slot;
    std::string Picture;
    bool Inverse = false;
    bool Help = false;
};

// Words beginning with "--" are options until a lone "--"; a slot such as "-1" is a word.
bool ParseSendArgs(const Args& args, SendRequest& request, std::string& error) {
    if (args.empty()) {
        error = "say what to send: lcd, eprom or show";
        return false;
    }
    if (args[0] == "--help" || args[0] == "-h") {
        request.Help = true;
        return true;
    }
    std::vector<std::string> words;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && word == "--inverse") {
            request.Inverse = true;
        } else if (!optionsEnded && word.rfind("--", 0) == 0) {
            error = "unknown option '" + word + "'";
            return false;
        } else {
            words.push_back(word);
        }
    }

    const std::string& target = args[0];
    if (target == "lcd") {
        request.Target = Button::Lcd;
        if (words.size() != 1) error = "send lcd takes one PICTURE";
        else request.Picture = words[0];
    } else if (target == "eprom") {
        request.Target = Button::Eprom;
        if (words.size() != 2) {
            error = "send eprom takes a SLOT and a PICTURE";
        } else {
            request.Slot = words[0];
            request.Picture = words[1];
        }
    } else if (target == "show") {
        request.Target = Button::Show;
        if (!words.empty() || request.Inverse) error = "send show takes no picture and no options";
    } else {
        error = "unknown target '" + target + "': use lcd, eprom or show";
    }
    return error.empty();
}

// The slot as typed on the command line: a text with no list item selected.
class ArgumentSlot final : public commands::SlotField {
public:
    explicit ArgumentSlot(std::string text) : text_(std::move(text)) {}
    std::string Text() const override { return text_; }
    int ListIndex() const override { return index_; }
    void SetListIndex(int index) override { index_ = index; }

private:
    std::string text_;
    int index_ = -1;
};

// Every line the log receives goes out at once; the log's own trimming does not reach the stream.
class StreamLines final : public device::LogObserver {
public:
    explicit StreamLines(std::ostream& out) : out_(out) {}
    void LineAdded(const std::string& text) override { out_ << text << '\n' << std::flush; }
    void LineRemoved(int) override {}
    void SelectionChanged(int) override {}

private:
    std::ostream& out_;
};

int UsageError(const std::string& message, std::ostream& err) {
    err << "qelt send: " << message << "\n\n" << UsageText();
    return ExitUsage;
}

int Send(platform::HidPlatform& hid, const SendRequest& request, std::ostream& out, std::ostream& err) {
    // Everything that can be refused is refused before the first report.
    if (request.Target == Button::Eprom && !commands::SlotByte(request.Slot)) {
        err << "qelt send: " << commands::SlotOutOfRangeText(request.Slot) << '\n';
        return ExitUsage;
    }
    image::DisplayBuffer displayBuffer{};
    if (request.Target != Button::Show) {
        image::QtPictureDecoder decoder;
        image::Preview preview;
        std::string error;
        if (!image::OpenPictureIntoPreview(decoder, request.Picture, preview, error)) {
            err << "qelt send: cannot load the picture " << request.Picture << ": " << error
                << "; nothing was sent.\n";
            return ExitUsage;
        }
        image::Digitize(preview, request.Inverse, displayBuffer);
    }

    device::DiagnosticLog log;
    StreamLines stream(out);
    log.AddObserver(&stream);
    device::DeviceLink link(hid, log);
    ArgumentSlot slotField(request.Slot);
    commands::ControllerCommands buttons(link, displayBuffer, slotField);
    switch (request.Target) {
    case Button::Lcd:
        buttons.Lcd();
        break;
    case Button::Eprom:
        buttons.Eprom();
        break;
    case Button::Show:
        buttons.ShowEprom();
        break;
    }
    link.CloseDeviceHandles();
    log.RemoveObserver(&stream);

    if (!link.State().DeviceDetected) {
        if (link.AccessDenied())
            err << "qelt send: the controller is present but access to it was denied: install the udev rule "
                   "(see the README section \"Device access\").\n";
        else
            err << "qelt send: no controller (vendor 2007, product 484F) was found; nothing was sent.\n";
        return ExitFailure;
    }
    if (!link.AllWritesComplete()) {
        err << "qelt send: a report was not written in full; the WriteFile entries in the log say why.\n";
        return ExitFailure;
    }
    return ExitOk;
}

int ParseAndSend(platform::HidPlatform* chosen, const Args& args, std::ostream& out, std::ostream& err) {
    try {
        SendRequest request;
        std::string error;
        if (!ParseSendArgs(args, request, error)) return UsageError(error, err);
        if (request.Help) {
            out << UsageText();
            return ExitOk;
        }
        if (chosen) return Send(*chosen, request, out, err);

        std::unique_ptr<platform::HidPlatform> selected =
            platform::CreatePlatform(platform::SelectedBackendName(), error);
        if (!selected) return UsageError(error, err);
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
