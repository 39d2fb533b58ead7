// Ends a start-up benchmark program right after its window's first paint.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace qelt::bench {

// The timing is of the start, not of the shutdown: the process exits once the first paint of a
// top-level window is done (the rest of that paint pass runs before the zero timer fires).
class EndWhenPainted final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            QTimer::singleShot(0, [] { std::_Exit(0); });
        return QObject::eventFilter(watched, event);
    }
};

// Watches every object of the application, so that a program whose start builds its own
// QApplication is ended the same way as one that installs the filter itself.
inline void EndApplicationWhenPainted() { QCoreApplication::instance()->installEventFilter(new EndWhenPainted); }

}  // namespace qelt::bench
