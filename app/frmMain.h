// The main window: its controls, its lifecycle, and the handlers that wire them to the tool's logic.
#pragma once

#include "app/CommonDialog.h"
#include "commands/ControllerCommands.h"
#include "device/DeviceLink.h"
#include "device/DiagnosticLog.h"
#include "image/DisplayImage.h"
#include "image/PictureDecoder.h"
#include "image/Preview.h"
#include "platform/HidPlatform.h"
#include "settings/Module1.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace qelt::app {

class ComboSlotField;
class LogListView;
class PreviewBox;

class frmMain final : public QWidget, private settings::WindowPlacement {
    Q_OBJECT
public:
    // The window uses the services it is given; a null dialog means the real file-open dialog.
    frmMain(platform::HidPlatform& platform, image::PictureDecoder& decoder, CommonDialog* dialog = nullptr);
    ~frmMain() override;

    // Lifecycle.
    void Load();    // reads the settings, fills the slot list, shows the window
    void Unload();  // closes the device handles and writes the settings; runs once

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
    device::DeviceLink& Link() { return link_; }

    // The controls.
    QPushButton* btOpen;
    QPushButton* btData;
    QPushButton* btLCD;
    QPushButton* btShow;
    QCheckBox* chInv;
    QComboBox* Combo1;
    QPushButton* btEprom;
    PreviewBox* Picture1;
    QPlainTextEdit* Text1;
    QListWidget* lstResults;

    // Top and Left of the outer window, in twips.
    float Top() const override;
    float Left() const override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool SetTop(float twips) override;
    bool SetLeft(float twips) override;
    void ShowText(const std::string& text);
    template <typename Handler> void Guarded(const char* what, Handler&& handler);

    image::PictureDecoder& decoder_;
    std::unique_ptr<CommonDialog> ownDialog_;
    CommonDialog* CommonDialog1;
    device::DiagnosticLog log_;
    device::DeviceLink link_;
    std::unique_ptr<LogListView> logView_;
    std::unique_ptr<ComboSlotField> slotField_;
    std::unique_ptr<commands::ControllerCommands> commands_;
    bool unloaded_ = false;
    bool fixedFontSet_ = false;
};

}  // namespace qelt::app
