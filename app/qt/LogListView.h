// Mirrors the diagnostic log into the window's list box.
#pragma once

#include "device/DiagnosticLog.h"

#include <QObject>

class QListWidget;

namespace qelt::app {

class LogListView final : public device::LogObserver {
public:
    explicit LogListView(QListWidget& list);
    void LineAdded(const std::string& text) override;
    void LineRemoved(int index) override;
    void SelectionChanged(int index) override;

private:
    QListWidget& list_;
    QObject scrollGuard_;  // the pending scroll dies with this view
    bool scrollPending_ = false;
};

}  // namespace qelt::app
