/*
 * Handles the window's events. A picture arrives by dialog, drop, paste or a given path;
 * LoadPicture decodes it into Preview and notes its source in held_, then DigitizePicture makes
 * the page image in Image.Buffer, from which the text and the dots preview are built. Menu choices
 * and the Inverse box repeat that last step. Load places and fills the window before showing it;
 * Unload closes the device and saves the settings. The click, menu, drop and paste handlers run
 * inside Guarded, which turns exceptions into lines on the error stream.
 */
#include "app/frmMain.h"

#include "app/NumberText.h"
#include "app/ScreenPlacement.h"
#include "image/prepare/PreparePage.h"
#include "image/preview/Digitizer.h"
#include "image/preview/GlassPreview.h"
#include "image/preview/PictureOpen.h"
#include "support/ListText.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string_view>

namespace qelt::app {

namespace {

// Positions beyond this many pixels (1e7 twips, far past any screen) are refused as a window position.
constexpr double MaxPositionPixels = 666667;

// The Open dialog's filter text, "description|pattern|description|pattern".
constexpr std::string_view OpenFilter = "All Files (*.*)|*.*|BMP Files(*.bmp)|*.bmp";
// Counts from 1, so 2 preselects the BMP entry.
constexpr int OpenFilterIndex = 2;

std::vector<FileFilter> FiltersOf(std::string_view text) {
    const std::vector<std::string> parts = support::SplitList(text);
    std::vector<FileFilter> filters;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) filters.push_back({parts[i], parts[i + 1]});
    return filters;
}

// The window stands on whole pixels and reports that pixel in twips, so a position is judged by the
// pixel it lands on: whatever the window reports is then accepted again at the next start.
bool UsablePosition(float twips) {
    // The range is checked in floating point because TwipsToPixels casts to int, which is
    // undefined for values an int cannot hold. 1e7 twips gives 666667.17, cut to 666667, and is
    // just accepted.
    return std::isfinite(twips) &&
           std::fabs(std::trunc(twips / TwipsPerPixel + (twips >= 0 ? 0.5 : -0.5))) <= MaxPositionPixels;
}

}  // namespace

frmMain::frmMain(MainView& view, platform::HidPlatform& platform, image::PictureDecoder& decoder)
    : view_(view),
      decoder_(decoder),
      link_(platform, log_),
      logList_(view),
      slotField_(view),
      commands_(link_, Image.Buffer, slotField_) {
    // Data, LCD and Eprom start disabled and are enabled by the first successful DigitizePicture.
    for (const ControlPlace& c : Controls) view_.SetEnabled(c.Id, c.EnabledAtStart);
    view_.ShowPreview(Preview);
    log_.AddObserver(&logList_);
}

frmMain::~frmMain() { log_.RemoveObserver(&logList_); }

template <typename Handler>
void frmMain::Guarded(const char* what, Handler&& handler) {
    // No failure may end the program from a click.
    try {
        handler();
    } catch (const std::exception& e) {
        std::cerr << "qelt: " << what << ": " << e.what() << '\n';
    } catch (...) {
        std::cerr << "qelt: " << what << ": unexpected failure\n";
    }
}

// The settings come first so that KeepWithinReach judges the position they leave, and the list is
// filled before item 0 is selected because the view ignores an index out of range. Item n holds
// the number n, so index and number agree.
void frmMain::Load() {
    Module1.LoadSettings(*this);
    KeepWithinReach();
    for (int n = 0; n <= 100; ++n) view_.AddSlotItem(NumberToText(n));
    view_.SetSlotListIndex(0);
    view_.Show();
}

// The offset between frame and client area can change once the frame is known, so the position is
// worked out again from the settings or the design, and the visibility check is repeated with the
// new title bar height.
void frmMain::FrameKnown() {
    const PixelRect frame = view_.FrameRect();
    const PixelRect placed = PlacedFrame();
    if (placed != frame) view_.MoveFrameTo(placed.Left, placed.Top);
    KeepWithinReach();
}

PixelRect frmMain::PlacedFrame() const {
    // The design position is that of the client area; the settings hold the outer corner.
    PixelRect frame = view_.FrameRect();
    const PixelRect client = view_.ClientRect();
    // Each axis falls back to the design by itself. With a left border of 8 pixels this gives
    // 19410 / 15 - 8 = 1286, which puts the client area at 1294.
    frame.Left = settingsLeft_.value_or(TwipsToPixels(DesignLeftTwips) - (client.Left - frame.Left));
    frame.Top = settingsTop_.value_or(TwipsToPixels(DesignTopTwips) - (client.Top - frame.Top));
    return frame;
}

// A move made here leaves settingsLeft_ and settingsTop_ alone, so FrameKnown can start again from
// the saved position.
void frmMain::KeepWithinReach() {
    const PixelRect frame = view_.FrameRect();
    const PixelRect placed = VisiblePlacement(frame, view_.ClientRect().Top - frame.Top, view_.ScreenAreas());
    if (placed != frame) view_.MoveFrameTo(placed.Left, placed.Top);
}

void frmMain::Unload() {
    if (unloaded_) return;
    // Set before the work, so a repeated call does nothing. Closing is guarded so that an
    // exception from it cannot keep the settings from being saved.
    unloaded_ = true;
    Guarded("closing the device", [this] { link_.CloseDeviceHandles(); });
    std::string error;
    if (!Module1.SaveSettings(*this, error)) std::cerr << "qelt: settings not saved: " << error << '\n';
}

float frmMain::Top() const { return static_cast<float>(view_.FrameRect().Top * TwipsPerPixel); }
float frmMain::Left() const { return static_cast<float>(view_.FrameRect().Left * TwipsPerPixel); }

// A refused value leaves settingsTop_ as it was; while that is empty, PlacedFrame uses the design
// position.
bool frmMain::SetTop(float twips) {
    if (!UsablePosition(twips)) return false;
    settingsTop_ = TwipsToPixels(twips);
    view_.MoveFrameTo(view_.FrameRect().Left, *settingsTop_);
    return true;
}

bool frmMain::SetLeft(float twips) {
    if (!UsablePosition(twips)) return false;
    settingsLeft_ = TwipsToPixels(twips);
    view_.MoveFrameTo(*settingsLeft_, view_.FrameRect().Top);
    return true;
}

void frmMain::PreparePage() {
    const image::PageChoices page{choices_.Preparation(), view_.InverseChecked(), held_.Frame};
    const image::PreparedPage prepared = image::PreparePage(*held_.Source, held_.Path, page);
    if (!prepared.Loaded) throw std::runtime_error(prepared.Error);
    // Reached only after the check above, so a failed preparation leaves the old page image whole.
    // The image bytes start at index 1; element 0 is not touched.
    std::copy_n(prepared.Buffer.begin() + 1, image::ImageBytes, Image.Buffer.begin() + 1);
}

// A failure in making the page image or its text ends here with a message in the window, so
// LoadPicture still returns true, and the buttons keep their state. Drawing the dots lies outside
// the try and relies on the caller's Guarded.
void frmMain::DigitizePicture() {
    try {
        // The preview stays the digitizer's source; a preparation the menu chose reads the picture.
        if (held_.Source != nullptr && choices_.Preparation().Given())
            PreparePage();
        else
            image::Digitize(Preview, view_.InverseChecked(), Image.Buffer);
        Image.HexText = image::BuildHexView(Image.Buffer);
        view_.ShowText(Image.HexText);
        view_.SetEnabled(Control::btData, true);
        view_.SetEnabled(Control::btLCD, true);
        view_.SetEnabled(Control::btEprom, true);
    } catch (const std::exception& e) {
        view_.ShowText("Error while digitizing!!");
        std::cerr << "qelt: the picture cannot be digitized: " << e.what() << '\n';
    } catch (...) {
        view_.ShowText("Error while digitizing!!");
    }
    // Show dots: the glass's view of the page image, drawn over a raster of its own.
    if (choices_.ShowDots) view_.ShowPreview(image::GlassPreview(Image.Buffer));
}

void frmMain::chInv_Click() {
    Guarded("Inverse", [this] { DigitizePicture(); });
}

// When decoding fails, held_ stays as it was, so later menu choices still refer to the former
// source and frame.
bool frmMain::LoadPicture(image::PictureDecoder& source, const std::string& path, int frame, std::string& error) {
    const image::DecodeOutcome outcome = image::DecodeIntoPreview(source, path, frame, Preview);
    if (!outcome.Ok) {
        error = outcome.Error;
        return false;
    }
    held_ = {&source, path, frame, outcome.Frames};
    // Runs after held_ has taken the new source, so held_ does not point to the decoder released
    // here. A pasted picture being loaded is pasted_ itself and stays.
    if (&source != pasted_.get()) pasted_.reset();
    if (!choices_.ShowDots) view_.ShowPreview(Preview);
    DigitizePicture();
    return true;
}

void frmMain::Picture1_ContextMenu(int x, int y) {
    Guarded("Menu", [&] {
        const std::optional<int> chosen = view_.ShowMenu(PictureMenu(choices_, held_.Frame, held_.Frames), x, y);
        if (chosen) ApplyMenuChoice(*chosen);
    });
}

void frmMain::ApplyMenuChoice(int id) {
    if (id == MenuId::NextFrame || id == MenuId::PreviousFrame) {
        // Adding Frames - 1 steps back without a negative remainder: from frame 0 of 3 it gives 2
        // % 3 = 2, and Next from frame 2 wraps to 0.
        if (held_.Source != nullptr && held_.Frames > 1)
            ShowFrame((held_.Frame + (id == MenuId::NextFrame ? 1 : held_.Frames - 1)) % held_.Frames);
        return;
    }
    PictureChoices next = Chosen(choices_, id);
    // Choosing this item asks again even when the tone is already Threshold, so the level can be
    // changed.
    if (id == MenuId::FirstTone + static_cast<int>(ToneChoice::Threshold)) {
        const std::optional<int> level = view_.AskNumber(
            "Threshold", "A dot is on where the picture is darker than (0 to 255):", choices_.Threshold, 0, 255);
        if (!level) return;  // cancelled: the tone stays as it was
        next.Threshold = std::clamp(*level, 0, 255);
    }
    // Compared before choices_ takes the new value, after which the difference is lost.
    const bool dotsTurned = next.ShowDots != choices_.ShowDots;
    choices_ = next;
    if (!dotsTurned) {
        DigitizePicture();
        return;
    }
    // Show dots changes only what Picture1 shows; the page image stays as the digitizer made it.
    view_.ShowPreview(choices_.ShowDots ? image::GlassPreview(Image.Buffer) : Preview);
}

void frmMain::ShowFrame(int frame) {
    std::string error;
    if (!LoadPicture(*held_.Source, held_.Path, frame, error))
        std::cerr << "qelt: frame " << frame + 1 << " is not shown: " << error << '\n';
}

void frmMain::btOpen_Click() {
    Guarded("Open", [this] {
        const std::optional<std::string> chosen = view_.ShowOpen(FiltersOf(OpenFilter), OpenFilterIndex);
        if (!chosen) return;  // cancelled: nothing changes
        Image.PictureFileName = *chosen;
        std::string error;
        if (!LoadPicture(decoder_, Image.PictureFileName, 0, error))
            std::cerr << "qelt: " << Image.PictureFileName << ": " << error << '\n';
    });
}

// The file name and the dialog's starting folder change only once the picture has loaded; `how` is
// put before the path in the failure message.
bool frmMain::LoadHandedFile(const std::string& path, const char* how) {
    std::string error;
    if (!LoadPicture(decoder_, path, 0, error)) {
        std::cerr << "qelt: " << how << path << " is not opened: " << error << '\n';
        return false;
    }
    Image.PictureFileName = path;
    view_.StartOpenAt(path);
    return true;
}

void frmMain::OpenGivenFile(const std::string& path) {
    Guarded("Open", [&] { LoadHandedFile(path, ""); });
}

void frmMain::Form_DragDrop(const std::vector<std::string>& paths) {
    Guarded("Drop", [&] {
        if (paths.empty()) {
            std::cerr << "qelt: nothing dropped is a file\n";
            return;
        }
        LoadHandedFile(paths.front(), "the dropped file ");
    });
}

void frmMain::Form_Paste() {
    Guarded("Paste", [this] {
        std::optional<image::PixelPicture> picture = view_.ClipboardPicture();
        if (!picture) {
            std::cerr << "qelt: nothing pasted: the clipboard holds no picture\n";
            return;
        }
        auto pasted = std::make_unique<image::PixelPictureDecoder>(
            std::make_shared<const image::PixelPicture>(std::move(*picture)));
        // Held before it loads, since the load makes it the picture shown; let go again on failure.
        std::swap(pasted_, pasted);
        std::string error;
        if (!LoadPicture(*pasted_, {}, 0, error)) {
            // held_.Source may still point to the former pasted decoder, so it goes back into
            // pasted_ and the local pointer destroys the new one instead.
            std::swap(pasted_, pasted);
            std::cerr << "qelt: the pasted picture is not opened: " << error << '\n';
        }
    });
}

void frmMain::btData_Click() {
    Guarded("Data", [this] {
        // The listing takes the hex view's place in Image.HexText until the next successful
        // DigitizePicture.
        Image.HexText = image::BuildListing(Image.Buffer);
        view_.ShowText(Image.HexText);
    });
}

void frmMain::btLCD_Click() {
    Guarded("LCD", [this] { commands_.Lcd(); });
}

void frmMain::btEprom_Click() {
    Guarded("Eprom", [this] { commands_.Eprom(); });
}

// This button is enabled from the start, unlike Data, LCD and Eprom, so the handler can run before
// a picture is loaded.
void frmMain::btShow_Click() {
    Guarded("Show Eprom", [this] { commands_.ShowEprom(); });
}

}  // namespace qelt::app
