// Frames shown on the controller: one search and open for the whole play, each frame the LCD
// command and its image reports as the LCD button sends them, with a log that stays short.
#pragma once

#include "commands/ControllerCommands.h"
#include "device/DeviceLink.h"
#include "device/DiagnosticLog.h"
#include "platform/HidPlatform.h"
#include "play/Frames.h"

#include <functional>
#include <string>
#include <vector>

namespace qelt::play {

// What of the diagnostic log is written out as it grows.
enum class LogDetail {
    FirstFrame,  // the search and the first frame; after that only a frame that fails
    Every,       // every call of every frame
};

class DisplayShow final : public FrameShower {
public:
    using LineWriter = std::function<void(const std::string& line)>;

    DisplayShow(platform::HidPlatform& hid, LogDetail detail, LineWriter write);
    ~DisplayShow() override;
    DisplayShow(const DisplayShow&) = delete;
    DisplayShow& operator=(const DisplayShow&) = delete;

    // False when the controller is missing or a report of the frame did not go out whole; the
    // frame's log lines have been written then.
    bool Show(const image::DisplayBuffer& page) override;
    // Closes the handles, with their log lines when every call is written; nothing when no frame
    // was ever shown, so no search was made.
    void Close();

    device::DeviceLink& Link() { return link_; }

private:
    class Lines final : public device::LogObserver {
    public:
        Lines(LogDetail detail, LineWriter write) : detail_(detail), write_(std::move(write)) {}
        void LineAdded(const std::string& text) override;
        void LineRemoved(int) override {}
        void SelectionChanged(int) override {}
        // A frame begins: its lines are kept until it is known whether they are written.
        void BeginFrame();
        void WriteHeld();
        bool Writing() const { return writing_; }
        void StopWriting() { writing_ = detail_ == LogDetail::Every; }

    private:
        LogDetail detail_;
        LineWriter write_;
        bool writing_ = true;
        std::vector<std::string> held_;
    };

    device::DiagnosticLog log_;
    Lines lines_;
    device::DeviceLink link_;
    image::DisplayBuffer buffer_{};
    // The play never touches EEPROM slots; the commands want a slot field all the same.
    class NoSlot final : public commands::SlotField {
    public:
        std::string Text() const override { return "0"; }
        int ListIndex() const override { return -1; }
        void SetListIndex(int) override {}
    } slot_;
    commands::ControllerCommands buttons_;
    bool searched_ = false;  // a frame was shown, so the search and open were made
    bool closed_ = false;
};

}  // namespace qelt::play
