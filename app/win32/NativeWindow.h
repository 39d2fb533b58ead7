// The native window with its behaviour attached: what the Windows program and its tests start.
#pragma once

#include "app/frmMain.h"
#include "app/win32/Win32View.h"

namespace qelt::app::win32 {

struct NativeWindow {
    NativeWindow(HINSTANCE instance, platform::HidPlatform& platform, image::PictureDecoder& decoder,
                 FileOpenDialog& dialog);
    Win32View View;
    frmMain Form;  // after the view: it is made on the view and goes first
};

}  // namespace qelt::app::win32
