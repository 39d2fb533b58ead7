#include "device/DiagnosticLog.h"

#include <algorithm>

namespace qelt::device {

namespace {
// Works on a copy of the list, so an observer may unregister itself while being told.
template <typename Tell>
void TellAll(std::vector<LogObserver*> observers, Tell tell) {
    for (LogObserver* observer : observers) tell(*observer);
}
}  // namespace

void DiagnosticLog::AddItem(const std::string& text) {
    lines_.push_back(text);
    TellAll(observers_, [&](LogObserver& o) { o.LineAdded(text); });
    if (mostLines_ != 0 && lines_.size() > mostLines_) RemoveItem(0);
}

void DiagnosticLog::RemoveItem(int index) {
    if (index < 0 || index >= ListCount()) return;
    lines_.erase(lines_.begin() + index);
    TellAll(observers_, [&](LogObserver& o) { o.LineRemoved(index); });
    // The selection stays on its line; removing the selected line selects nothing.
    if (index > listIndex_) return;
    listIndex_ = index == listIndex_ ? -1 : listIndex_ - 1;
    TellAll(observers_, [&](LogObserver& o) { o.SelectionChanged(listIndex_); });
}

void DiagnosticLog::SetListIndex(int index) {
    if (index < -1 || index >= ListCount()) return;
    listIndex_ = index;
    TellAll(observers_, [&](LogObserver& o) { o.SelectionChanged(index); });
}

void DiagnosticLog::AddObserver(LogObserver* observer) {
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void DiagnosticLog::RemoveObserver(LogObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

}  // namespace qelt::device
