// A list mirror that brings the selected line into view once the event loop runs, not at every line:
// measured beside the window's own mirror to show what that change would save a click.
#pragma once

#include "device/DiagnosticLog.h"

class QListWidget;

namespace qelt::bench {

class DeferredScrollView final : public device::LogObserver {
public:
    explicit DeferredScrollView(QListWidget& list) : list_(list) {}
    void LineAdded(const std::string& text) override;
    void LineRemoved(int index) override;
    void SelectionChanged(int index) override;

private:
    QListWidget& list_;
    int wanted_ = -1;
    bool scrollPending_ = false;
};

}  // namespace qelt::bench
