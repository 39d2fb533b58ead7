// Picture1's context menu: how the picture becomes dots, as the command line's options say it, and
// the frame shown. The choices last until the window closes.
#pragma once

#include "app/MainView.h"
#include "image/prepare/Preparation.h"

#include <vector>

namespace qelt::app {

enum class ToneChoice { ColourRule, AutoThreshold, Threshold, FloydSteinberg, Atkinson, Bayer };

struct PictureChoices {
    bool ShowDots = false;  // the preview shows the page image's dots instead of the picture
    ToneChoice Tone = ToneChoice::ColourRule;
    int Threshold = 128;  // for ToneChoice::Threshold, 0 to 255
    image::Fit Placement = image::Fit::Stretch;
    int Rotate = 0;  // 0, 90, 180 or 270 clockwise
    bool BlackBackground = false;

    // What qelt convert is given for the same choices; at the defaults, nothing (the window's way).
    image::Preparation Preparation() const;
};

// The menu's item ids.
struct MenuId {
    static constexpr int ShowDots = 1;
    static constexpr int FirstTone = 10;        // + ToneChoice
    static constexpr int FirstFit = 20;         // + Fit: stretch, contain, cover
    static constexpr int FirstRotate = 30;      // + quarter turns
    static constexpr int FirstBackground = 40;  // white, black
    static constexpr int NextFrame = 50;
    static constexpr int PreviousFrame = 51;
};

// The menu as it stands for these choices, frame `frame` (from 0) of `frames` shown.
std::vector<MenuItem> PictureMenu(const PictureChoices& choices, int frame, int frames);

// `choices` with item `id` chosen (a check item turned over); the frame items change nothing here.
PictureChoices Chosen(PictureChoices choices, int id);

}  // namespace qelt::app
