// Text1 in Qt: a plain-text box whose copies end lines in CR LF, as the text it was given does.
#pragma once

#include <QPlainTextEdit>

namespace qelt::app {

// Qt's text boxes hold lines without their CR; what the user copies or drags out of this one gets
// CR LF back, so a listing pasted into assembler source has the same bytes on every system.
class TextBox final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent) : QPlainTextEdit(parent) {}

protected:
    QMimeData* createMimeDataFromSelection() const override;
};

}  // namespace qelt::app
