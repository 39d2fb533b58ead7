// qelt_floor_window [--caption]: the smallest Qt Widgets window, ended as soon as it has been
// painted once; the start-up floor the Qelt window is held against. With --caption it holds one
// push button with a caption, which makes Qt load its first font: what any window with text pays.
#include "bench/EndWhenPainted.h"

#include <QApplication>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <cstdlib>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("floor");
    window.resize(600, 560);
    if (argc > 1 && QString(argv[1]) == "--caption") (new QPushButton("Open", &window))->move(8, 8);
    qelt::bench::EndWhenPainted end;
    window.installEventFilter(&end);
    window.show();
    return QApplication::exec();
}
