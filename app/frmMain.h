// The main window's behaviour: its lifecycle and its handlers, over whichever toolkit's view shows it.
#pragma once

#include "app/MainView.h"
#include "app/ViewLogList.h"
#include "app/ViewSlotField.h"
#include "commands/ControllerCommands.h"
#include "device/DeviceLink.h"
#include "device/DiagnosticLog.h"
#include "image/preview/DisplayImage.h"
#include "image/decode/PictureDecoder.h"
#include "image/preview/Preview.h"
#include "platform/HidPlatform.h"
#include "settings/Module1.h"

#include <optional>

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
    template <typename Handler> void Guarded(const char* what, Handler&& handler);

    MainView& view_;
    image::PictureDecoder& decoder_;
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
