// lstResults follows the diagnostic log, through the view.
#pragma once

#include "app/MainView.h"
#include "device/DiagnosticLog.h"

namespace qelt::app {

// Passes each log event straight on and stores no lines, so the view must outlive it and keep its
// rows in the log's order for the indexes to match.
class ViewLogList final : public device::LogObserver {
public:
    explicit ViewLogList(MainView& view) : view_(view) {}
    void LineAdded(const std::string& text) override { view_.AddLogLine(text); }
    void LineRemoved(int index) override { view_.RemoveLogLine(index); }
    void SelectionChanged(int index) override { view_.SelectLogLine(index); }

private:
    MainView& view_;
};

}  // namespace qelt::app
