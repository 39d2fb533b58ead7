// What the window's behaviour (frmMain) asks of a toolkit's window: its controls, its dialog, its place.
#pragma once

#include "app/ControlLayout.h"
#include "image/decode/PixelPicture.h"
#include "image/preview/Preview.h"

#include <optional>
#include <string>
#include <vector>

namespace qelt::app {

// A rectangle in pixels of the desktop: its left and top edges, then its size.
struct PixelRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// One entry of the Open dialog's filter list, as the Windows filter text gives it ("*.*" is every file).
struct FileFilter {
    std::string Description;
    std::string Pattern;
    friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

// One entry of Picture1's context menu. Captions are UTF-8, with "&" before the access key.
struct MenuItem {
    enum class Kind { Command, Check, Radio, Separator, Submenu };
    Kind Type = Kind::Command;
    int Id = 0;  // what ShowMenu returns when it is chosen
    std::string Caption;
    bool Checked = false;  // a check or radio item's mark
    bool Enabled = true;
    std::vector<MenuItem> Items;  // a submenu's; one run of radio items is one group
    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

// The view creates the controls (ControlLayout.h says where and with which caption) and forwards
// to frmMain's handlers each click, the window's close, Picture1's context menu (a right click on
// it; Shift+F10 or the Menu key where no text field takes them), the files dropped on the window
// and Ctrl+V outside the text fields (and, where the toolkit learns the frame only after showing
// the window, its arrival to FrameKnown). Every call comes on the window's thread.
class MainView {
public:
    virtual ~MainView() = default;

    // A button's (or any control's) enabled state.
    virtual void SetEnabled(Control control, bool enabled) = 0;

    // chInv's state; a click is forwarded after the box took its new state.
    virtual bool InverseChecked() const = 0;

    // Text1 shows `text`; lines end in CR LF as HexText holds them, the view converts as its box needs.
    virtual void ShowText(const std::string& text) = 0;

    // Picture1 shows the raster from now on (the view keeps its own copy to paint from).
    virtual void ShowPreview(const image::Preview& preview) = 0;

    // CommonDialog1 as an Open dialog: the same dialog every time, so it keeps its folder. `filterIndex`
    // counts from 1. Returns the chosen path as the file system's bytes, or nullopt when cancelled.
    virtual std::optional<std::string> ShowOpen(const std::vector<FileFilter>& filters, int filterIndex) = 0;

    // The next ShowOpen starts in the folder of `path`, with its name filled in (a file the desktop
    // handed over counts as chosen there).
    virtual void StartOpenAt(const std::string& path) = 0;

    // The picture on the clipboard, or nullopt when it holds none.
    virtual std::optional<image::PixelPicture> ClipboardPicture() = 0;

    // Shows the context menu at (x, y) pixels of the desktop and waits until it closes; the chosen
    // item's Id, or nullopt when none was chosen.
    virtual std::optional<int> ShowMenu(const std::vector<MenuItem>& items, int x, int y) = 0;

    // Asks in a small dialog for a whole number from `low` to `high`, starting at `value`;
    // nullopt when cancelled.
    virtual std::optional<int> AskNumber(const std::string& title, const std::string& prompt, int value, int low,
                                         int high) = 0;

    // Combo1: its list, its text and the selected item.
    virtual void AddSlotItem(const std::string& text) = 0;  // at the end of the list
    virtual std::string SlotText() const = 0;
    // The selected item's position, or -1 when none is selected or a typed text stands in the field.
    virtual int SlotListIndex() const = 0;
    // Selects item `index` (ignored when out of range) and shows its text in the field.
    virtual void SetSlotListIndex(int index) = 0;

    // lstResults mirrors the diagnostic log; a selected line is brought into view (it may wait until
    // the click is over).
    virtual void AddLogLine(const std::string& text) = 0;
    virtual void RemoveLogLine(int index) = 0;
    virtual void SelectLogLine(int index) = 0;  // -1 selects nothing

    // The window's outer rectangle (frame and title bar included, as far as the toolkit knows the frame)
    // and its client area, in pixels. A toolkit that learns the frame only after showing the window
    // calls frmMain::FrameKnown() once it does.
    virtual PixelRect FrameRect() const = 0;
    virtual PixelRect ClientRect() const = 0;
    // Moves the outer top-left corner to (left, top) pixels; the size stays.
    virtual void MoveFrameTo(int left, int top) = 0;

    // The available area (without task bars and docks) of every screen, the primary one first.
    virtual std::vector<PixelRect> ScreenAreas() const = 0;

    // Shows the window.
    virtual void Show() = 0;
};

}  // namespace qelt::app
