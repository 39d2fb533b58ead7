// qelt_window_start: starts the Qelt window as `qelt` does and ends once it has been painted once,
// so that its start to shown can be timed as a whole process.
#include "bench/EndWhenPainted.h"

#include "app/qt/QtWindow.h"
#include "testing/qt/QtPictureDecoder.h"
#include "backends/Backends.h"

#include <QApplication>

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    std::string error;
    auto platform = qelt::backends::CreatePlatform(qelt::backends::SelectedBackendName(), error);
    if (!platform) {
        std::cerr << "qelt_window_start: " << error << '\n';
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("Qelt");
    qelt::image::QtPictureDecoder decoder;
    qelt::app::QtWindow window(*platform, decoder);
    qelt::bench::EndWhenPainted end;
    window.View.installEventFilter(&end);
    window.Form.Load();
    return QApplication::exec();
}
