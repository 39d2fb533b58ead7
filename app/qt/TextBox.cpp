#include "app/qt/TextBox.h"

#include <QMimeData>
#include <QTextCursor>

namespace qelt::app {

QMimeData* TextBox::createMimeDataFromSelection() const {
    // A selection separates its lines with U+2029.
    QString text = textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    auto* copied = new QMimeData;
    copied->setText(text);
    return copied;
}

}  // namespace qelt::app
