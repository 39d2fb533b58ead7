#include "app/WindowMain.h"

#include "app/win32/ConsoleStreams.h"
#include "app/win32/NativeWindow.h"
#include "image/decode/wic/WicPictureDecoder.h"
#include "backends/Backends.h"

#include <objbase.h>

#include <string>

namespace qelt::app {

namespace {

const bool StreamsReady = [] {
    win32::AttachParentConsoleForCommands();
    win32::UseBinaryStandardOutput();
    return true;
}();

}  // namespace

int RunWindow(int argc, char** argv) {
    // The file dialog and the picture loader use COM on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    std::string error;
    std::unique_ptr<platform::HidPlatform> platform = backends::CreatePlatform(backends::SelectedBackendName(), error);
    if (!platform) {
        MessageBoxA(nullptr, ("The device access cannot start: " + error).c_str(), "Qelt", MB_ICONERROR | MB_OK);
        return 2;
    }
    int code = 0;
    {
        image::WicPictureDecoder decoder;
        win32::SystemFileOpenDialog dialog;
        win32::NativeWindow window(GetModuleHandleA(nullptr), *platform, decoder, dialog);
        window.Form.Load();
        // qelt.exe PICTURE, as Explorer's "Open with" starts it.
        if (argc > 1) window.Form.OpenGivenFile(argv[1]);
        code = win32::Win32View::RunMessageLoop(window.View.Window());
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return code;
}

}  // namespace qelt::app
