#include "app/WindowMain.h"

#include "app/qt/DisplayStart.h"
#include "app/qt/LateWindowIcon.h"
#include "app/qt/QtWindow.h"
#include "app/qt/SignalClose.h"
#include "image/decode/files/FilePictures.h"
#include "backends/Backends.h"

#include <QApplication>

#include <iostream>

namespace qelt::app {

int RunWindow(int argc, char** argv) {
    // Without a display Qt would abort; say what to do instead.
    if (NamedDisplay().empty()) {
        ReportNoDisplay("DISPLAY and WAYLAND_DISPLAY are unset");
        return 2;
    }
    std::string error;
    std::unique_ptr<platform::HidPlatform> platform = backends::CreatePlatform(backends::SelectedBackendName(), error);
    if (!platform) {
        std::cerr << "qelt: " << error << '\n';
        return 2;
    }
    const std::unique_ptr<QApplication> application = StartApplication(argc, argv);
    QApplication::setApplicationName("Qelt");
    // The desktop matches the window to the installed qelt.desktop and its icon by these names.
    QGuiApplication::setDesktopFileName("qelt");
    const std::unique_ptr<image::PictureDecoder> decoder = image::MakeFilePictureDecoder();
    QtWindow window(*platform, *decoder);
    LateWindowIcon icon(window.View, "qelt");
    SignalClose signalClose(window.View);
    window.Form.Load();
    // Qt has taken its own options out of the arguments: what is left first is a picture to open
    // (qelt PICTURE, "Open with Qelt").
    if (argc > 1) window.Form.OpenGivenFile(argv[1]);
    return QApplication::exec();
}

}  // namespace qelt::app
