// Ends a start-up benchmark program right after its window's first paint.
#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>

#include <cstdlib>

namespace qelt::bench {

// The timing is of the start, not of the shutdown: the process exits as soon as one paint is done.
class EndWhenPainted final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) QTimer::singleShot(0, [] { std::_Exit(0); });
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace qelt::bench
