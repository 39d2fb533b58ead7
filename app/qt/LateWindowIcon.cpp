/*
 * An event filter catches the window's first paint and queues the icon lookup on the event loop.
 */
#include "app/qt/LateWindowIcon.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace qelt::app {

// The window is the parent and deletes this object with itself.
LateWindowIcon::LateWindowIcon(QWidget& window, QString iconName)
    : QObject(&window), window_(window), iconName_(std::move(iconName)) {
    window_.installEventFilter(this);
}

bool LateWindowIcon::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Paint) {
        // One paint is enough; later ones must not queue the lookup again.
        window_.removeEventFilter(this);
        // After the whole paint has reached the screen, not inside it.
        QTimer::singleShot(0, this, [this] { QApplication::setWindowIcon(QIcon::fromTheme(iconName_)); });
    }
    // The base returns false, so the window still gets its paint.
    return QObject::eventFilter(watched, event);
}

}  // namespace qelt::app
