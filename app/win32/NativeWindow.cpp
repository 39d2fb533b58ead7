/*
 * Builds the Windows view and the form on top of it, then connects the two. The form works through
 * the view; clicks, the close, dropped files, paste and the context menu come back to it through
 * the callbacks set here. The form gets its preview in the desktop's colour before the callbacks
 * are in place, so no handler called through them meets the earlier one.
 */
#include "app/win32/NativeWindow.h"

namespace qelt::app::win32 {

NativeWindow::NativeWindow(HINSTANCE instance, platform::HidPlatform& platform, image::PictureDecoder& decoder,
                           FileOpenDialog& dialog)
    : View(instance, dialog), Form(View, platform, decoder) {
    // The preview's background is the desktop scheme's inactive title bar colour; a COLORREF holds
    // red + 256 green + 65536 blue, as the preview counts colours.
    Form.Preview = image::Preview(static_cast<image::Colour>(GetSysColor(COLOR_INACTIVECAPTION)));
    View.ShowPreview(Form.Preview);
    // The callbacks go by position and hold `this`, so the object must stay at its address for as
    // long as the view can send events.
    View.SetEvents({[this](Control control) {
                        switch (control) {
                            case Control::btOpen:
                                Form.btOpen_Click();
                                break;
                            case Control::btData:
                                Form.btData_Click();
                                break;
                            case Control::btLCD:
                                Form.btLCD_Click();
                                break;
                            case Control::btEprom:
                                Form.btEprom_Click();
                                break;
                            case Control::btShow:
                                Form.btShow_Click();
                                break;
                            case Control::chInv:
                                Form.chInv_Click();
                                break;
                            // A control without a click handler is ignored.
                            default:
                                break;
                        }
                    },
                    [this] { Form.Unload(); },
                    [this](const std::vector<std::string>& files) { Form.Form_DragDrop(files); },
                    [this] { Form.Form_Paste(); }, [this](int x, int y) { Form.Picture1_ContextMenu(x, y); }});
}

}  // namespace qelt::app::win32
