// Sets the program's window icon from the icon theme once the window has been painted the first time.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace qelt::app {

// Looking a name up in the icon theme reads the theme's whole index (thousands of lines for hicolor),
// which cost the window's first paint about 5 ms; the desktop takes the icon as well once shown.
class LateWindowIcon final : public QObject {
public:
    LateWindowIcon(QWidget& window, QString iconName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    QString iconName_;
};

}  // namespace qelt::app
