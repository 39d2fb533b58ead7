// The native Win32 window: frmMain's controls as system controls, placed in twips at the screen's density.
#pragma once

#include "app/MainView.h"
#include "app/win32/FileOpenDialog.h"

#include <windows.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace qelt::app::win32 {

// What the window passes on: a control's click (after a check box took its new state), the close,
// files dropped on it and Ctrl+V outside a text field.
struct WindowEvents {
    std::function<void(Control)> Clicked;
    std::function<void()> Closing;  // before the window goes; the program ends after it
    std::function<void(const std::vector<std::string>&)> Dropped;
    std::function<void()> Pasted;
    std::function<void(int x, int y)> ContextMenu;  // Picture1's, at (x, y) pixels of the desktop
};

// Shows a popup menu at (x, y) for `owner` until it closes: the chosen item's id, 0 for none.
using MenuTracker = std::function<UINT(HMENU menu, int x, int y, HWND owner)>;

class Win32View final : public MainView {
public:
    // Creates the window and its controls, hidden until Show.
    Win32View(HINSTANCE instance, FileOpenDialog& dialog);
    ~Win32View() override;
    Win32View(const Win32View&) = delete;
    Win32View& operator=(const Win32View&) = delete;

    void SetEvents(WindowEvents events) { events_ = std::move(events); }
    // The system's TrackPopupMenuEx unless a test sets another.
    void SetMenuTracker(MenuTracker tracker) { trackMenu_ = std::move(tracker); }

    HWND Window() const { return window_; }
    HWND ControlWindow(Control control) const { return controls_[static_cast<std::size_t>(control)]; }
    // Pixels per inch of the monitor the window was laid out for.
    int Dpi() const { return dpi_; }

    // Runs the window's messages until it has been closed; Tab and the arrow keys go through
    // IsDialogMessage, so the focus moves along the tab order, and Ctrl+V outside a text field is
    // the window's paste.
    static int RunMessageLoop(HWND window);

    // MainView.
    void SetEnabled(Control control, bool enabled) override;
    bool InverseChecked() const override;
    void ShowText(const std::string& text) override;
    void ShowPreview(const image::Preview& preview) override;
    std::optional<std::string> ShowOpen(const std::vector<FileFilter>& filters, int filterIndex) override;
    void StartOpenAt(const std::string& path) override { dialog_.StartAt(path); }
    std::optional<image::PixelPicture> ClipboardPicture() override;
    std::optional<int> ShowMenu(const std::vector<MenuItem>& items, int x, int y) override;
    std::optional<int> AskNumber(const std::string& title, const std::string& prompt, int value, int low,
                                 int high) override;
    void AddSlotItem(const std::string& text) override;
    std::string SlotText() const override;
    int SlotListIndex() const override;
    void SetSlotListIndex(int index) override;
    void AddLogLine(const std::string& text) override;
    void RemoveLogLine(int index) override;
    void SelectLogLine(int index) override;
    PixelRect FrameRect() const override;
    PixelRect ClientRect() const override;
    void MoveFrameTo(int left, int top) override;
    std::vector<PixelRect> ScreenAreas() const override;
    void Show() override;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static BOOL CALLBACK CollectWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM data);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls(HINSTANCE instance);
    RECT Bounds(const ControlPlace& place) const;  // in the client area, at this DPI
    void SetFonts();                               // the fonts at this DPI, into every control
    void ChangeDpi(int dpi, const RECT& suggested);
    int Pixels(double twips) const;  // twips to this screen's pixels
    int Logical(int pixels) const;   // this screen's pixels to 96-dpi pixels (15 twips each)
    int Physical(int logical) const;

    FileOpenDialog& dialog_;
    WindowEvents events_;
    MenuTracker trackMenu_;
    HWND window_ = nullptr;
    std::array<HWND, 10> controls_{};
    int dpi_ = 96;
    HWND lastFocus_ = nullptr;  // the control that had the focus when the window lost it
    HFONT font_ = nullptr;
    HFONT fixedFont_ = nullptr;
};

}  // namespace qelt::app::win32
