/*
 * Turns the picture choices into a context menu, and a chosen menu id back into choices. An id is
 * its group's first id plus an enum value or quarter turn, so Chosen subtracts what PictureMenu
 * added, and the groups' id ranges must not overlap. The choices are plain values with no shared
 * state; the caller stores the result and asks it for the page image's preparation.
 */
#include "app/PictureMenu.h"

#include <string>

namespace qelt::app {

namespace {

using Kind = MenuItem::Kind;

MenuItem Radio(int id, std::string caption, bool checked) {
    return {Kind::Radio, id, std::move(caption), checked, true, {}};
}

MenuItem Submenu(std::string caption, std::vector<MenuItem> items, bool enabled = true) {
    return {Kind::Submenu, 0, std::move(caption), false, enabled, std::move(items)};
}

}  // namespace

// Only the chosen tone sets a field, so Threshold keeps its last number without effect while
// another tone is chosen. ShowDots is left out because it changes the preview, not the page image.
image::Preparation PictureChoices::Preparation() const {
    image::Preparation p;
    switch (Tone) {
        case ToneChoice::ColourRule:
            break;
        case ToneChoice::AutoThreshold:
            p.Levels.AutoThreshold = true;
            break;
        case ToneChoice::Threshold:
            p.Levels.Threshold = Threshold;
            break;
        case ToneChoice::FloydSteinberg:
            p.Levels.Method = image::Dither::FloydSteinberg;
            break;
        case ToneChoice::Atkinson:
            p.Levels.Method = image::Dither::Atkinson;
            break;
        case ToneChoice::Bayer:
            p.Levels.Method = image::Dither::Bayer;
            break;
    }
    p.Shape.Placement = Placement;
    p.Shape.Rotate = Rotate;
    p.Shape.BlackBackground = BlackBackground;
    return p;
}

std::vector<MenuItem> PictureMenu(const PictureChoices& c, int frame, int frames) {
    const auto tone = [&c](ToneChoice t, std::string caption) {
        // The mark compares enum values, not list positions, so items can be reordered without
        // changing ids or marks.
        return Radio(MenuId::FirstTone + static_cast<int>(t), std::move(caption), c.Tone == t);
    };
    std::vector<MenuItem> tones = {
        tone(ToneChoice::ColourRule, "&Colour rule"),    tone(ToneChoice::AutoThreshold, "Threshold (a&utomatic)"),
        tone(ToneChoice::Threshold, "&Threshold\u2026"), tone(ToneChoice::FloydSteinberg, "&Floyd\u2013Steinberg"),
        tone(ToneChoice::Atkinson, "&Atkinson"),         tone(ToneChoice::Bayer, "&Bayer")};
    const auto fit = [&c](image::Fit f, std::string caption) {
        return Radio(MenuId::FirstFit + static_cast<int>(f), caption, c.Placement == f);
    };
    std::vector<MenuItem> turns;
    // Quarter 3 gives id 33, the caption 270° and a mark when Rotate is 270.
    for (int quarter = 0; quarter < 4; ++quarter)
        turns.push_back(
            Radio(MenuId::FirstRotate + quarter, std::to_string(90 * quarter) + "\u00b0", c.Rotate == 90 * quarter));
    // With a single frame the submenu and both its items are disabled.
    const bool several = frames > 1;
    return {
        {Kind::Check, MenuId::ShowDots, "Show &dots", c.ShowDots, true, {}},
        {Kind::Separator, 0, "", false, true, {}},
        Submenu("&Tone", std::move(tones)),
        Submenu("&Fit", {fit(image::Fit::Stretch, "&Stretch"), fit(image::Fit::Contain, "C&ontain"),
                         fit(image::Fit::Cover, "&Cover")}),
        Submenu("&Rotate", std::move(turns)),
        Submenu("&Background", {Radio(MenuId::FirstBackground, "&White", !c.BlackBackground),
                                Radio(MenuId::FirstBackground + 1, "Blac&k", c.BlackBackground)}),
        Submenu("Fra&me " + std::to_string(frame + 1) + " of " + std::to_string(frames),
                {{Kind::Command, MenuId::NextFrame, "&Next frame", false, several, {}},
                 {Kind::Command, MenuId::PreviousFrame, "&Previous frame", false, several, {}}},
                several),
    };
}

// Works on its own copy, so the caller can compare old and new or drop the result. Id 32 gives 90
// * (32 - 30), a turn of 180. The upper bounds name Bayer and Cover, so an enum value added behind
// either needs a new bound here.
PictureChoices Chosen(PictureChoices c, int id) {
    if (id == MenuId::ShowDots)
        c.ShowDots = !c.ShowDots;
    else if (id >= MenuId::FirstTone && id <= MenuId::FirstTone + static_cast<int>(ToneChoice::Bayer))
        c.Tone = static_cast<ToneChoice>(id - MenuId::FirstTone);
    else if (id >= MenuId::FirstFit && id <= MenuId::FirstFit + static_cast<int>(image::Fit::Cover))
        c.Placement = static_cast<image::Fit>(id - MenuId::FirstFit);
    else if (id >= MenuId::FirstRotate && id < MenuId::FirstRotate + 4)
        c.Rotate = 90 * (id - MenuId::FirstRotate);
    else if (id == MenuId::FirstBackground || id == MenuId::FirstBackground + 1)
        c.BlackBackground = id != MenuId::FirstBackground;
    return c;
}

}  // namespace qelt::app
