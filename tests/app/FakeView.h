// A window with no toolkit behind it: it records what frmMain shows and answers as a scripted user would.
#pragma once

#include "app/MainView.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qelt::testing {

class FakeView final : public app::MainView {
public:
    // What the behaviour set.
    std::map<app::Control, bool> Enabled;
    std::string Text;
    std::vector<image::Colour> Shown;  // the raster last given to Picture1
    int PreviewShows = 0;
    std::vector<std::string> SlotItems;
    std::vector<std::string> LogLines;
    int SelectedLogLine = -1;
    bool Visible = false;
    std::vector<std::string> Calls;  // the order of the calls that matter for the lifecycle

    // What the user does.
    bool Inverse = false;
    std::string SlotField = "Combo1";
    int SlotIndex = -1;
    std::optional<std::string> OpenAnswer;
    std::optional<image::PixelPicture> Clipboard;
    std::optional<int> MenuAnswer;    // the item chosen in the next menu
    std::optional<int> NumberAnswer;  // what the next number dialog answers
    bool ThrowOnNextText = false;

    // What the dialog was asked.
    std::vector<app::FileFilter> Filters;
    int FilterIndex = 0;
    int DialogShown = 0;
    std::string OpenStart;            // where the next dialog starts
    std::vector<app::MenuItem> Menu;  // the menu last shown, and where
    int MenuX = 0, MenuY = 0;
    int NumberAsked = 0, NumberStart = 0;

    // The window's place: its frame's corner, the frame's edges around the client area, the screens.
    int FrameLeft = 1290, FrameTop = 508;
    int BorderWidth = 4, TitleHeight = 23;
    std::vector<app::PixelRect> Screens{{0, 0, 1920, 1080}};

    // A toolkit that learns the frame only once the window is shown (Qt under X11): until then the
    // frame counts as none, a move places that frameless corner, and the client area stays where it
    // was put (at the design position) until the first move.
    void FrameUnknownUntilShown() {
        frameKnown_ = false;
        FrameLeft = 1294;
        FrameTop = 531;
        clientAnchored_ = true;
    }
    void LearnFrame() {
        if (clientAnchored_) {
            FrameLeft -= BorderWidth;
            FrameTop -= TitleHeight;
        }
        frameKnown_ = true;
    }

    void TypeSlotText(const std::string& text) {
        SlotField = text;
        SlotIndex = -1;
    }

    void SetEnabled(app::Control control, bool enabled) override { Enabled[control] = enabled; }
    bool InverseChecked() const override { return Inverse; }
    void ShowText(const std::string& text) override {
        if (ThrowOnNextText) {
            ThrowOnNextText = false;
            throw std::runtime_error("the text box failed");
        }
        Text = text;
    }
    void ShowPreview(const image::Preview& preview) override {
        Shown = preview.Pixels();
        ++PreviewShows;
    }
    std::optional<std::string> ShowOpen(const std::vector<app::FileFilter>& filters, int filterIndex) override {
        Filters = filters;
        FilterIndex = filterIndex;
        ++DialogShown;
        return OpenAnswer;
    }
    void StartOpenAt(const std::string& path) override { OpenStart = path; }
    std::optional<image::PixelPicture> ClipboardPicture() override { return Clipboard; }
    std::optional<int> ShowMenu(const std::vector<app::MenuItem>& items, int x, int y) override {
        Menu = items;
        MenuX = x;
        MenuY = y;
        return MenuAnswer;
    }
    std::optional<int> AskNumber(const std::string&, const std::string&, int value, int, int) override {
        ++NumberAsked;
        NumberStart = value;
        return NumberAnswer;
    }
    void AddSlotItem(const std::string& text) override {
        if (SlotItems.empty()) Calls.push_back("slot items");
        SlotItems.push_back(text);
    }
    std::string SlotText() const override { return SlotField; }
    int SlotListIndex() const override { return SlotIndex; }
    void SetSlotListIndex(int index) override {
        if (index < 0 || index >= static_cast<int>(SlotItems.size())) return;
        SlotIndex = index;
        SlotField = SlotItems[static_cast<std::size_t>(index)];
        Calls.push_back("select slot " + std::to_string(index));
    }
    void AddLogLine(const std::string& text) override { LogLines.push_back(text); }
    void RemoveLogLine(int index) override {
        if (index >= 0 && index < static_cast<int>(LogLines.size())) LogLines.erase(LogLines.begin() + index);
    }
    void SelectLogLine(int index) override { SelectedLogLine = index; }
    app::PixelRect FrameRect() const override {
        if (!frameKnown_) return {FrameLeft, FrameTop, 361, 461};
        return {FrameLeft, FrameTop, 361 + 2 * BorderWidth, 461 + TitleHeight + BorderWidth};
    }
    app::PixelRect ClientRect() const override {
        if (!frameKnown_) return FrameRect();
        return {FrameLeft + BorderWidth, FrameTop + TitleHeight, 361, 461};
    }
    void MoveFrameTo(int left, int top) override {
        FrameLeft = left;
        FrameTop = top;
        clientAnchored_ = false;
        Calls.push_back("move " + std::to_string(left) + "," + std::to_string(top));
    }
    std::vector<app::PixelRect> ScreenAreas() const override { return Screens; }
    void Show() override {
        Visible = true;
        Calls.push_back("show");
    }

private:
    bool frameKnown_ = true;
    bool clientAnchored_ = false;
};

}  // namespace qelt::testing
