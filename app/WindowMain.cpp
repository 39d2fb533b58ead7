#include "app/WindowMain.h"

#include "app/SignalClose.h"
#include "app/frmMain.h"
#include "image/qt/QtPictureDecoder.h"
#include "platform/Backends.h"

#include <QApplication>

#include <iostream>

namespace qelt::app {

int RunWindow(int argc, char** argv) {
    std::string error;
    std::unique_ptr<platform::HidPlatform> platform = platform::CreatePlatform(platform::SelectedBackendName(), error);
    if (!platform) {
        std::cerr << "qelt: " << error << '\n';
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("Qelt");
    image::QtPictureDecoder decoder;
    frmMain window(*platform, decoder);
    SignalClose signalClose(window);
    window.Load();
    return QApplication::exec();
}

}  // namespace qelt::app
