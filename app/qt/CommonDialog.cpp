#include "app/qt/CommonDialog.h"

#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>

namespace qelt::app {

QtCommonDialog::QtCommonDialog(QWidget* parent) : parent_(parent) {}

QtCommonDialog::~QtCommonDialog() = default;  // the dialog is a child of the window

std::optional<QString> QtCommonDialog::ShowOpen(const QStringList& descriptions, const QStringList& patterns,
                                                int filterIndex) {
    if (!dialog_) {
        dialog_ = new QFileDialog(parent_);
        dialog_->setAcceptMode(QFileDialog::AcceptOpen);
        // A typed name need not exist; loading it then fails quietly.
        dialog_->setFileMode(QFileDialog::AnyFile);
        // Qt's own dialog shows the descriptions exactly as given.
        dialog_->setOption(QFileDialog::DontUseNativeDialog);
        dialog_->setOption(QFileDialog::HideNameFilterDetails);
    }
    if (!start_.isEmpty()) {
        const QFileInfo start(start_);
        dialog_->setDirectory(start.absolutePath());
        dialog_->selectFile(start.fileName());
        start_.clear();
    }
    // Qt reads a filter's patterns from its last parenthesised group; the description stays visible as it is.
    QStringList filters;
    for (qsizetype i = 0; i < descriptions.size() && i < patterns.size(); ++i)
        filters << descriptions[i] + " (" + patterns[i] + ")";
    dialog_->setNameFilters(filters);
    if (filterIndex >= 1 && filterIndex <= filters.size()) dialog_->selectNameFilter(filters[filterIndex - 1]);
    const int result = dialog_->exec();
    // The name's completion list fills in as the folder is read, which may be after Return closed
    // the dialog: shown then, it would hold the pointer and eat the next click on the window. A closed
    // dialog's completers let go of their line; the line takes them back when it has the focus again.
    for (QCompleter* completer : dialog_->findChildren<QCompleter*>()) completer->setWidget(nullptr);
    if (result != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog_->selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.first();
}

}  // namespace qelt::app
