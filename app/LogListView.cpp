/*
 * Repeats each log event on a list widget, whose rows must keep the log's order because removal
 * and selection pass only an index.
 */
#include "app/LogListView.h"

#include <QListWidget>

namespace qelt::app {

void LogListView::LineAdded(const std::string& text) { list_.addItem(QString::fromLocal8Bit(text)); }

// takeItem hands the item's ownership to the caller, hence the delete; a bad index gives null,
// which delete ignores.
void LogListView::LineRemoved(int index) { delete list_.takeItem(index); }

void LogListView::SelectionChanged(int index) {
    list_.setCurrentRow(index);
    if (QListWidgetItem* item = list_.item(index)) list_.scrollToItem(item);
}

}  // namespace qelt::app
