// Where the window's controls stand, in twips, and the conversion to logical pixels.
#pragma once

#include <cmath>

namespace qelt::app {

constexpr double TwipsPerPixel = 15.0;

constexpr int TwipsToPixels(double twips) { return static_cast<int>(twips / TwipsPerPixel + (twips >= 0 ? 0.5 : -0.5)); }

struct TwipsRect {
    double Left, Top, Width, Height;
};

// The client area and its design position on the screen.
constexpr double ClientWidthTwips = 5415;
constexpr double ClientHeightTwips = 6915;
constexpr double DesignLeftTwips = 19410;
constexpr double DesignTopTwips = 7965;

namespace layout {
constexpr TwipsRect btOpen{120, 120, 855, 375};
constexpr TwipsRect btData{1200, 120, 855, 375};
constexpr TwipsRect btLCD{2160, 120, 855, 375};
constexpr TwipsRect btShow{4080, 120, 1215, 375};
constexpr TwipsRect chInv{120, 600, 975, 255};
constexpr TwipsRect Combo1{1200, 600, 855, 315};
constexpr TwipsRect btEprom{2160, 600, 855, 375};
constexpr TwipsRect Picture1{120, 1080, 5120, 2560};
constexpr TwipsRect Text1{120, 3840, 5175, 1815};
constexpr TwipsRect lstResults{120, 5760, 5175, 1035};
}  // namespace layout

}  // namespace qelt::app
