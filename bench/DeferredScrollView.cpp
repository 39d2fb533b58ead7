#include "bench/DeferredScrollView.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <QTimer>

namespace qelt::bench {

void DeferredScrollView::LineAdded(const std::string& text) { list_.addItem(QString::fromLocal8Bit(text)); }

void DeferredScrollView::LineRemoved(int index) { delete list_.takeItem(index); }

void DeferredScrollView::SelectionChanged(int index) {
    // The view answers a new current row by laying out every line to scroll to it; while a click
    // runs nothing is painted, so the row is set quietly and the view catches up once, afterwards.
    {
        const QSignalBlocker quiet(list_.selectionModel());
        list_.setCurrentRow(index);
    }
    wanted_ = index;
    if (scrollPending_) return;
    scrollPending_ = true;
    QTimer::singleShot(0, &list_, [this] {
        scrollPending_ = false;
        list_.viewport()->update();
        if (QListWidgetItem* item = list_.item(wanted_)) list_.scrollToItem(item);
    });
}

}  // namespace qelt::bench
