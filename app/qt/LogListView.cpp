#include "app/qt/LogListView.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <QTimer>

namespace qelt::app {

LogListView::LogListView(QListWidget& list) : list_(list) {
    list_.setUniformItemSizes(true);  // every line is one text line: the list need not measure each
}

void LogListView::LineAdded(const std::string& text) { list_.addItem(QString::fromLocal8Bit(text)); }

void LogListView::LineRemoved(int index) { delete list_.takeItem(index); }

void LogListView::SelectionChanged(int index) {
    // Bringing a row into view lays out every line, milliseconds each time; a click adds dozens of
    // lines before anything is painted, so the row is set quietly and the view scrolls once, afterwards.
    {
        const QSignalBlocker quiet(list_.selectionModel());
        list_.setCurrentRow(index);
    }
    if (scrollPending_) return;
    scrollPending_ = true;
    QTimer::singleShot(0, &scrollGuard_, [this] {
        scrollPending_ = false;
        list_.viewport()->update();
        if (QListWidgetItem* item = list_.currentItem()) list_.scrollToItem(item);
    });
}

}  // namespace qelt::app
