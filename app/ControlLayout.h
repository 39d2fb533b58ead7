// Where the window's controls stand, in twips, with their captions and tab order, and the conversion to pixels.
#pragma once

namespace qelt::app {

// The window's controls, as the behaviour names them to the view.
enum class Control { btOpen, btData, btLCD, btShow, chInv, Combo1, btEprom, Picture1, Text1, lstResults };

constexpr double TwipsPerPixel = 15.0;

constexpr int TwipsToPixels(double twips) {
    return static_cast<int>(twips / TwipsPerPixel + (twips >= 0 ? 0.5 : -0.5));
}

struct TwipsRect {
    double Left, Top, Width, Height;
};

// The client area and its design position on the screen.
constexpr double ClientWidthTwips = 5415;
constexpr double ClientHeightTwips = 6915;
constexpr double DesignLeftTwips = 19410;
constexpr double DesignTopTwips = 7965;

// The window's caption.
constexpr const char* WindowCaption = "Qelt";

// What Combo1's field shows until the slot list is filled at load.
constexpr const char* Combo1StartText = "Combo1";

struct ControlPlace {
    Control Id;
    const char* Name;     // the control's name, also its object name in the toolkit
    const char* Caption;  // nullptr for a control without one
    TwipsRect Twips;      // in the client area
    bool EnabledAtStart;
};

// Every control, in tab order: creating them in this order gives the focus chain.
constexpr ControlPlace Controls[] = {
    {Control::lstResults, "lstResults", nullptr, {120, 5760, 5175, 1035}, true},
    {Control::Picture1, "Picture1", nullptr, {120, 1080, 5120, 2560}, true},
    {Control::btOpen, "btOpen", "Open", {120, 120, 855, 375}, true},
    {Control::btLCD, "btLCD", "LCD", {2160, 120, 855, 375}, false},
    {Control::btEprom, "btEprom", "Eprom", {2160, 600, 855, 375}, false},
    {Control::Combo1, "Combo1", nullptr, {1200, 600, 855, 315}, true},
    {Control::btShow, "btShow", "Show Eprom", {4080, 120, 1215, 375}, true},
    {Control::Text1, "Text1", nullptr, {120, 3840, 5175, 1815}, true},
    {Control::chInv, "chInv", "Inverse", {120, 600, 975, 255}, true},
    {Control::btData, "btData", "Data", {1200, 120, 855, 375}, false},
};

constexpr const ControlPlace& PlaceOf(Control id) {
    for (const ControlPlace& c : Controls)
        if (c.Id == id) return c;
    return Controls[0];  // every control is in the table
}

}  // namespace qelt::app
