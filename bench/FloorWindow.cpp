// qelt_floor_window [--caption]: the smallest Qt Widgets window, ended as soon as it has been
// painted once; the start-up floor the Qelt window is held against. With --caption it holds one
// push button with a caption, which makes Qt load its first font: what any window with text pays.
#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QString>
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
    if (argc > 1 && QString(argv[1]) == "--caption") (new QPushButton("Open", &window))->move(8, 8);
    EndWhenPainted end;
    window.installEventFilter(&end);
    window.show();
    return QApplication::exec();
}
