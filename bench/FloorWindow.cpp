// qelt_floor_window: the smallest Qt Widgets window, ended as soon as it has been painted once.
// The start-up floor the Qelt window is held against.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace {
// Ends the process right after the first paint: the timing is of the start, not of the shutdown.
class EndWhenPainted final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) QTimer::singleShot(0, [] { std::_Exit(0); });
        return QObject::eventFilter(watched, event);
    }
};
}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("floor");
    window.resize(600, 560);
    EndWhenPainted end;
    window.installEventFilter(&end);
    window.show();
    return QApplication::exec();
}
