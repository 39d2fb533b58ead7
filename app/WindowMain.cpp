/*
 * Runs the desktop window in this process: it checks for a display, creates the device backend,
 * then builds the Qt application and the window and enters the event loop. A failure in the first
 * two steps returns 2 before any Qt object exists.
 */
#include "app/WindowMain.h"

#include "app/SignalClose.h"
#include "app/frmMain.h"
#include "image/qt/QtPictureDecoder.h"
#include "platform/Backends.h"

#include <QApplication>

#include <cstdlib>
#include <iostream>

namespace qelt::app {

namespace {
// A variable set to an empty text counts as unset.
bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}
}  // namespace

int RunWindow(int argc, char** argv) {
    // Without a display Qt would abort; say what to do instead.
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) {
        std::cerr << "qelt: there is no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset).\n"
                     "Run it from a desktop session, or use a command that needs no display: qelt --help\n";
        return 2;
    }
    std::string error;
    std::unique_ptr<platform::HidPlatform> platform = platform::CreatePlatform(platform::SelectedBackendName(), error);
    if (!platform) {
        std::cerr << "qelt: " << error << '\n';
        return 2;
    }
    // The application must exist before the window. Locals are destroyed in reverse order, so
    // signalClose goes before the window, and the window before its decoder and platform.
    QApplication application(argc, argv);
    QApplication::setApplicationName("Qelt");
    image::QtPictureDecoder decoder;
    frmMain window(*platform, decoder);
    SignalClose signalClose(window);
    window.Load();
    return QApplication::exec();
}

}  // namespace qelt::app
