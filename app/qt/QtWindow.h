// The Qt window with its behaviour attached: what the program, its tests and benchmarks start.
#pragma once

#include "app/frmMain.h"
#include "app/qt/MainWindow.h"

namespace qelt::app {

struct QtWindow {
    QtWindow(platform::HidPlatform& platform, image::PictureDecoder& decoder, CommonDialog* dialog = nullptr)
        : View(dialog), Form(View, platform, decoder) {
        View.ForwardTo(Form);
    }
    MainWindow View;
    frmMain Form;  // after the view: it is made on the view and goes first
};

}  // namespace qelt::app
