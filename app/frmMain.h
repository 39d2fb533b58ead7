// The main window's behaviour: its lifecycle and its handlers, over whichever toolkit's view shows it.
#pragma once

#include "app/MainView.h"
#include "app/PictureMenu.h"
#include "app/ViewLogList.h"
#include "app/ViewSlotField.h"
#include "commands/ControllerCommands.h"
#include "device/DeviceLink.h"
#include "device/DiagnosticLog.h"
#include "image/preview/DisplayImage.h"
#include "image/decode/PictureDecoder.h"
#include "image/decode/PixelPicture.h"
#include "image/preview/Preview.h"
#include "platform/HidPlatform.h"
#include "settings/Module1.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qelt::app {

class frmMain final : private settings::WindowPlacement {
public:
    // The view shows the window; it forwards the clicks and the close to the handlers below.
    frmMain(MainView& view, platform::HidPlatform& platform, image::PictureDecoder& decoder);
    ~frmMain() override;
    frmMain(const frmMain&) = delete;
    frmMain& operator=(const frmMain&) = delete;

    // Lifecycle.
    void Load();    // reads the settings, fills the slot list, shows the window
    void Unload();  // closes the device handles and writes the settings; runs once

    // From a view whose toolkit learns the window's frame only once the window is shown: the position
    // from the settings (or the design position) is set again with the real frame and kept within reach.
    void FrameKnown();

    // Handlers.
    void btOpen_Click();
    void btData_Click();
    void btLCD_Click();
    void btEprom_Click();
    void btShow_Click();
    void chInv_Click();
    void DigitizePicture();

    // Pictures the desktop hands over. A file loads as if chosen in the Open dialog, which then starts
    // in its folder; a paste loads the clipboard's picture the same way. A failure says why on stderr
    // and changes nothing.
    void OpenGivenFile(const std::string& path);                // qelt PICTURE
    void Form_DragDrop(const std::vector<std::string>& paths);  // the first file dropped
    void Form_Paste();                                          // Ctrl+V

    // Picture1's context menu, opened at (x, y) pixels of the desktop; a choice applies at once to
    // the preview, Text1 and what LCD and Eprom send.
    void Picture1_ContextMenu(int x, int y);
    const PictureChoices& Choices() const { return choices_; }

    // Program-level state that lives as long as the window.
    settings::Module1 Module1;
    image::DisplayImage Image;
    image::Preview Preview;

    device::DiagnosticLog& Log() { return log_; }

    // Top and Left of the outer window, in twips.
    float Top() const override;
    float Left() const override;

private:
    bool SetTop(float twips) override;
    bool SetLeft(float twips) override;
    void KeepWithinReach();
    PixelRect PlacedFrame() const;
    template <typename Handler>
    void Guarded(const char* what, Handler&& handler);
    // Draws frame `frame` of `path` from `source` into the preview and digitizes it; on failure
    // nothing changes and `error` says why.
    bool LoadPicture(image::PictureDecoder& source, const std::string& path, int frame, std::string& error);
    bool LoadHandedFile(const std::string& path, const char* how);
    void ApplyMenuChoice(int id);
    void ShowFrame(int frame);
    // The page image from the picture itself, as qelt convert makes it for the menu's choices.
    void PreparePage();

    MainView& view_;
    image::PictureDecoder& decoder_;
    // The picture the preview shows: the file decoder and its path, or the pasted picture's own
    // decoder; which frame, of how many.
    struct HeldPicture {
        image::PictureDecoder* Source = nullptr;
        std::string Path;
        int Frame = 0;
        int Frames = 1;
    };
    HeldPicture held_;
    PictureChoices choices_;
    std::unique_ptr<image::PixelPictureDecoder> pasted_;
    device::DiagnosticLog log_;
    device::DeviceLink link_;
    ViewLogList logList_;
    ViewSlotField slotField_;
    commands::ControllerCommands commands_;
    // The outer corner the settings gave, in pixels, per axis; an axis without one keeps the design position.
    std::optional<int> settingsLeft_, settingsTop_;
    bool unloaded_ = false;
};

}  // namespace qelt::app
