#include "play/DisplayShow.h"

namespace qelt::play {

void DisplayShow::Lines::LineAdded(const std::string& text) {
    if (writing_)
        write_(text);
    else
        held_.push_back(text);
}

void DisplayShow::Lines::BeginFrame() { held_.clear(); }

void DisplayShow::Lines::WriteHeld() {
    for (const std::string& line : held_) write_(line);
    held_.clear();
}

DisplayShow::DisplayShow(platform::HidPlatform& hid, LogDetail detail, LineWriter write)
    : lines_(detail, std::move(write)), link_(hid, log_), buttons_(link_, buffer_, slot_) {
    log_.AddObserver(&lines_);
}

DisplayShow::~DisplayShow() {
    Close();
    log_.RemoveObserver(&lines_);
}

bool DisplayShow::Show(const image::DisplayBuffer& page) {
    searched_ = true;
    lines_.BeginFrame();
    buffer_ = page;
    buttons_.Lcd();
    const bool whole = link_.Found() && link_.AllWritesComplete();
    if (!whole) lines_.WriteHeld();
    // After the first frame, a frame's lines are written only when it fails.
    lines_.StopWriting();
    return whole;
}

void DisplayShow::Close() {
    if (closed_) return;
    closed_ = true;
    // A source that gave no frame left the controller untouched: there is nothing to close.
    if (!searched_) return;
    lines_.BeginFrame();
    link_.CloseDeviceHandles();
}

}  // namespace qelt::play
