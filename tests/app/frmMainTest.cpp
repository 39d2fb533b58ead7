// The window's behaviour on a view with no toolkit: lifecycle, every handler, and what the view is told.
#include "FakeView.h"
#include "ScratchDirectory.h"

#include "app/frmMain.h"
#include "image/preview/GlassPreview.h"
#include "testing/simulated/SimulatedHid.h"
#include "platform/virtual/VirtualControllerPlatform.h"
#include "tests/image/RgbaPicture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>

namespace qelt::testing {
namespace {

using app::Control;
using image::Rgb;
using image::testing::RgbaPicture;

// Pictures by file name, and every name it was asked for exactly as given.
class FakeDecoder final : public image::PictureDecoder {
public:
    // Each entry is a function, so the picture is built when Decode finds the path. A path without
    // an entry is refused as "not a picture", which is how the tests get an unreadable file.
    std::map<std::string, std::function<RgbaPicture()>> Files;
    std::vector<std::string> Asked;
    // Breaks the decoder with an exception instead of a refusal. The name is put in Asked before
    // the throw, so a broken call is still recorded.
    bool Throws = false;

    // The frame number is ignored and the outcome reports one frame, so stepping through frames
    // needs FramesDecoder below. On success the rows go straight into the sink and the outcome
    // carries no error text.
    image::DecodeOutcome Decode(const std::string& path, int, image::RowSink& sink) override {
        Asked.push_back(path);
        if (Throws) throw std::runtime_error("decoder broke");
        const auto found = Files.find(path);
        if (found == Files.end()) return {false, "not a picture", 1};
        return {image::DeliverRows(found->second(), sink), {}, 1};
    }
};

// Dark wherever (3x + 5y) % 7 == 0, on a white ground: every byte of the image differs from its neighbours.
bool PatternDark(int x, int y) { return (3 * x + 5 * y) % 7 == 0; }

// Draws at 128 x 64, one pixel for each dot of the page image, so the expected hex can be worked
// out from PatternDark alone.
RgbaPicture PatternPicture() {
    RgbaPicture picture(128, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            if (PatternDark(x, y)) picture.Set(x, y, Rgb(0, 0, 0));
    return picture;
}

// Works out the expected hex text from the formula, not from the digitizer. The image is read in 8
// pages of 8 rows, each page column by column, one byte per column: 8 * 128 bytes, so 2048 digits.
// At page 0, x = 0 the dark rows are 0 and 7, which gives 81, or 7E when inverse.
std::string PatternHex(bool inverse) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (int page = 0; page < 8; ++page)
        for (int x = 0; x < 128; ++x) {
            int byte = 0;
            // Bit k stands for row page * 8 + k, so the top row of a page is the lowest bit.
            // Comparing with inverse flips the test: a light dot sets the bit when inverse is
            // true.
            for (int k = 0; k < 8; ++k)
                if (PatternDark(x, page * 8 + k) != inverse) byte |= 1 << k;
            hex += digits[byte >> 4];
            hex += digits[byte & 15];
        }
    return hex;
}

// GoogleTest builds a new fixture for each test, so logs, counters and the scratch directory start
// afresh. The window is constructed here but not loaded, because some tests must write a settings
// file before Load reads it.
class Behaviour : public ::testing::Test {
protected:
    Behaviour() { decoder.Files["/pictures/pattern.bmp"] = PatternPicture; }

    app::frmMain& Loaded() {
        form.Load();
        return form;
    }
    // True when the three buttons are on together. False means at least one is off, so tests that
    // expect them off check each button by itself.
    bool DeviceButtonsEnabled() {
        return view.Enabled[Control::btData] && view.Enabled[Control::btLCD] && view.Enabled[Control::btEprom];
    }

    // The window is never told a path for its settings, so the tests rely on it finding Qelt.INI
    // in the scratch directory. Those that run several windows make a directory for each case.
    ScratchDirectory dir;
    FakeView view;
    platform::SimulatedHid hid;
    FakeDecoder decoder;
    // Must stay below view, hid and decoder: members are constructed in order of declaration, the
    // window is built from these three, and its constructor already uses the view.
    app::frmMain form{view, hid, decoder};
};

// Load is not called, so what is checked here is the work of the constructor alone.
TEST_F(Behaviour, StartsWithTheTableEnabledStatesAndTheBlankPreview) {
    for (const app::ControlPlace& c : app::Controls) EXPECT_EQ(view.Enabled.at(c.Id), c.EnabledAtStart) << c.Name;
    EXPECT_FALSE(view.Enabled.at(Control::btData));
    EXPECT_FALSE(view.Enabled.at(Control::btLCD));
    EXPECT_FALSE(view.Enabled.at(Control::btEprom));
    // This first showing is the base for later counts: a test that opens one picture expects
    // PreviewShows to be 2.
    ASSERT_EQ(view.PreviewShows, 1);
    EXPECT_EQ(view.Shown, std::vector<image::Colour>(view.Shown.size(), image::Preview::DefaultBackColor));
    EXPECT_FALSE(view.Visible);
}

TEST_F(Behaviour, LoadReadsTheSettingsFillsTheSlotsSelectsTheFirstAndThenShows) {
    // The values are Top, Left and an extra text, in that order. Positions are in twips, 15 to the
    // pixel, so 1500 is 100 pixels down and 3000 is 200 pixels across.
    dir.Write("Qelt.INI", "\" 1500\"\r\n\" 3000\"\r\n\"keep\"\r\n");
    Loaded();
    // Top and Left are applied one after the other, hence two moves: the first has the new top
    // with the design's left edge, 1290, and the second brings the left edge to 200. The window is
    // shown last, once it is placed and the slots are filled.
    EXPECT_EQ(view.Calls,
              (std::vector<std::string>{"move 1290,100", "move 200,100", "slot items", "select slot 0", "show"}));
    ASSERT_EQ(view.SlotItems.size(), 101u);
    for (int n = 0; n <= 100; ++n)
        EXPECT_EQ(view.SlotItems[static_cast<std::size_t>(n)], std::string(" ").append(std::to_string(n)));
    EXPECT_EQ(view.SlotText(), " 0");
    EXPECT_EQ(form.Module1.SettingsExtra, "keep");
}

// One start of the window: what the settings file holds, how large the screen is, and where the
// frame's corner must end up in pixels.
struct PlacementCase {
    const char* name;
    const char* settings;  // nullptr: no settings file
    bool lateFrame;        // the frame becomes known only after the window is shown
    app::PixelRect screen;
    int left, top;  // the frame's corner once Load (and the frame's news) are through
};

// The design position puts the client area at 1294, 531; the frame (369 x 488) has a 4-pixel border
// and a 23-pixel title bar.
constexpr app::PixelRect Large{0, 0, 1920, 1080}, Small{0, 0, 1280, 800};
// The design corner is the client area less the frame: 1294 - 4 = 1290 and 531 - 23 = 508. A Top
// of 1000 twips is 66.67 pixels, rounded to 67. The saved 15000 and 45000 are 1000 down and 3000
// across, off a 1920-pixel screen, so the frame is pushed back until its right and bottom edges
// meet the screen's: 1551, 592.
const PlacementCase Placements[] = {
    {"no file: the design position", nullptr, false, Large, 1290, 508},
    {"both values", "\" 1500\"\r\n\" 3000\"\r\n\"\"\r\n", false, Large, 200, 100},
    {"only Top: Left stays where the design put it", "1000", false, Large, 1290, 67},
    {"a Top the window refuses: nothing moves", "1e30,15", false, Large, 1290, 508},
    {"saved on a screen no longer there: back on the primary one", "\" 15000\"\r\n\" 45000\"\r\n\"\"\r\n", false, Large,
     1920 - 369, 1080 - 488},
    {"design position on a small screen: moved inside it", nullptr, false, Small, 1280 - 369, 800 - 488},
    {"late frame, no file: the client area at the design position", nullptr, true, Large, 1290, 508},
    {"late frame, only Top: Left is the design position's", "1000", true, Large, 1290, 67},
    {"late frame, both values: the frame where they say", "\" 1500\"\r\n\" 3000\"\r\n\"\"\r\n", true, Large, 200, 100},
    {"late frame, small screen: whole on it with the real frame", nullptr, true, Small, 1280 - 369, 800 - 488},
};

TEST_F(Behaviour, LoadPlacesTheWindowFromTheSettingsAndWithinReach) {
    for (const PlacementCase& c : Placements) {
        SCOPED_TRACE(c.name);
        // A directory of its own keeps one case's settings from reaching the next, which matters
        // for the cases that expect no file.
        ScratchDirectory own(c.name);
        if (c.settings) own.Write("Qelt.INI", c.settings);
        FakeView fresh;
        // Has to come before the window is constructed and loaded, so that it places itself
        // without knowing the frame's size.
        if (c.lateFrame) fresh.FrameUnknownUntilShown();
        fresh.Screens = {c.screen};
        app::frmMain w(fresh, hid, decoder);
        w.Load();
        EXPECT_TRUE(fresh.Visible);
        if (c.lateFrame) {
            // The view must know the frame's measures before the window is told about them, since
            // FrameKnown corrects the position from them. The corner is compared after this step.
            fresh.LearnFrame();
            w.FrameKnown();
        }
        EXPECT_EQ(fresh.FrameLeft, c.left);
        EXPECT_EQ(fresh.FrameTop, c.top);
    }
}

TEST_F(Behaviour, FarPositionsComeBackAtTheNextStartWithTheThirdValue) {
    // The window stands on whole pixels of 15 twips, so it reports a far position rounded to one;
    // what it reports must still be a position it takes at the next start.
    const std::pair<const char*, const char*> positions[] = {
        {"9999999", "-9999999"}, {"10000012", "-10000005"}, {"9999990", "10000004"}};
    // For example, 9999999 twips is 666666.6 pixels. The window stands at 666667 and reports
    // 10000005, which is larger than the value it was given and must still be accepted from the
    // file.
    for (const auto& [top, left] : positions) {
        SCOPED_TRACE(top);
        ScratchDirectory own(top);
        own.Write("Qelt.INI", std::string(top) + "," + left + ",kept");
        FakeView first;
        // The positions lie about 666667 pixels from the origin, so this screen holds them and the
        // window is not pulled back, which would hide the rounding.
        first.Screens = {{-1000000, -1000000, 2000000, 2000000}};  // large enough to keep any position
        app::frmMain w(first, hid, decoder);
        w.Load();
        ASSERT_EQ(w.Module1.SettingsExtra, "kept");
        w.Unload();

        FakeView next;
        next.Screens = first.Screens;
        app::frmMain again(next, hid, decoder);
        again.Load();
        // The third value stands after both positions, so finding it again shows that the reading
        // got past the two rounded numbers. The file's text is printed if it did not.
        EXPECT_EQ(again.Module1.SettingsExtra, "kept") << own.Read("Qelt.INI");
        EXPECT_EQ(again.Top(), w.Top());
        EXPECT_EQ(again.Left(), w.Left());
    }
}

TEST_F(Behaviour, UnloadClosesTheDeviceThenSavesWhereTheWindowStandsAndRunsOnce) {
    dir.Write("Qelt.INI", "\" 7965\"\r\n\" 19410\"\r\n\"\"\r\n");
    Loaded();
    EXPECT_EQ(form.Top(), 7965.0f);
    EXPECT_EQ(form.Left(), 19410.0f);
    // Moves the window after loading, so the saved values must come from where it stands and not
    // from the file: 20 * 15 = 300 for Top and -8 * 15 = -120 for Left. A positive number is
    // written with a leading blank, a negative one with its sign in that place.
    view.MoveFrameTo(-8, 20);
    form.Unload();
    EXPECT_EQ(dir.Read("Qelt.INI"), "\" 300\"\r\n\"-120\"\r\n\"\"\r\n");
    // Must be an ASSERT: with fewer than five lines the unsigned subtraction below would wrap and
    // index far outside the log.
    ASSERT_GE(view.LogLines.size(), 5u);
    EXPECT_EQ(view.LogLines[view.LogLines.size() - 5], "CloseHandle (HIDHandle)");
    EXPECT_EQ(view.LogLines, form.Log().Lines());

    const std::size_t lines = view.LogLines.size();
    // Moves the window again before the second close; if that close saved once more, the file
    // would hold zeros instead of 300 and -120.
    view.MoveFrameTo(0, 0);
    form.Unload();  // a second close does nothing
    EXPECT_EQ(dir.Read("Qelt.INI"), "\" 300\"\r\n\"-120\"\r\n\"\"\r\n");
    EXPECT_EQ(view.LogLines.size(), lines);
}

TEST_F(Behaviour, OpenAsksWithTheBitmapFilterAndShowsThePicturesImage) {
    Loaded();
    view.OpenAnswer = "/pictures/pattern.bmp";
    form.btOpen_Click();
    EXPECT_EQ(view.Filters, (std::vector<app::FileFilter>{{"All Files (*.*)", "*.*"}, {"BMP Files(*.bmp)", "*.bmp"}}));
    // The index counts from 1, so 2 preselects the BMP entry.
    EXPECT_EQ(view.FilterIndex, 2);
    EXPECT_EQ(form.Image.PictureFileName, "/pictures/pattern.bmp");
    EXPECT_EQ(view.PreviewShows, 2);
    // The view is handed the same pixels that the digitizer reads, so the picture on screen and
    // the hex text have one source.
    EXPECT_EQ(view.Shown, form.Preview.Pixels());
    EXPECT_EQ(view.Text, PatternHex(false));
    EXPECT_EQ(form.Image.HexText, PatternHex(false));
    EXPECT_TRUE(DeviceButtonsEnabled());

    view.Inverse = true;  // opening while Inverse is on gives the inverse image at once
    form.btOpen_Click();
    EXPECT_EQ(view.Text, PatternHex(true));
}

TEST_F(Behaviour, OpenPassesTheChosenNameAsItsBytes) {
    Loaded();
    // Each hex escape ends at the next character that is no hex digit, here t and the dot, so the
    // name holds the single byte E9 twice. Any conversion to or from UTF-8 on the way would change
    // it and the decoder would not find the file.
    const std::string latin1 = "/pictures/\xe9t\xe9.bmp";  // not UTF-8
    decoder.Files[latin1] = PatternPicture;
    view.OpenAnswer = latin1;
    form.btOpen_Click();
    EXPECT_EQ(decoder.Asked, std::vector<std::string>{latin1});
    EXPECT_EQ(form.Image.PictureFileName, latin1);
    EXPECT_EQ(view.Text, PatternHex(false));
}

TEST_F(Behaviour, CancelChangesNothingAndAFailedLoadChangesOnlyTheName) {
    Loaded();
    view.OpenAnswer = "/pictures/pattern.bmp";
    form.btOpen_Click();
    const std::vector<image::Colour> shown = view.Shown;

    // An empty answer is the dialog's Cancel. The decoder's count stays at 1, so no file was even
    // tried.
    view.OpenAnswer.reset();
    form.btOpen_Click();
    EXPECT_EQ(decoder.Asked.size(), 1u);
    EXPECT_EQ(form.Image.PictureFileName, "/pictures/pattern.bmp");

    // This name has no entry in the decoder, so the load fails. The name is taken over all the
    // same, while text, preview and image stay those of the last good picture.
    view.OpenAnswer = "/pictures/notes.txt";
    form.btOpen_Click();
    EXPECT_EQ(form.Image.PictureFileName, "/pictures/notes.txt");
    EXPECT_EQ(view.Text, PatternHex(false));
    EXPECT_EQ(form.Image.HexText, PatternHex(false));
    EXPECT_EQ(view.Shown, shown);
    EXPECT_EQ(view.PreviewShows, 2);

    decoder.Throws = true;  // a failure inside the click ends the click, not the program
    EXPECT_NO_THROW(form.btOpen_Click());
    EXPECT_EQ(view.Text, PatternHex(false));
}

// A picture as the clipboard hands it over: RGBA rows of a RgbaPicture.
image::PixelPicture AsPixels(const RgbaPicture& picture) {
    // Rows are joined from top to bottom without padding, 4 bytes to a pixel, so a 128 x 64
    // picture gives 32768 bytes.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < picture.Height(); ++y)
        rgba.insert(rgba.end(), picture.Row(y), picture.Row(y) + picture.Width() * 4);
    return image::PixelPicture(picture.Width(), picture.Height(), std::move(rgba));
}

// Each way of handing over a picture runs on a window, view and decoder of its own, so the counts
// and the file name start from the same state.
TEST_F(Behaviour, FilesHandedOverLoadAsTheOpenDialogsChoiceAndThePasteAsAFile) {
    struct HandOver {
        const char* how;
        std::function<void(app::frmMain&, FakeView&)> give;
        bool named;  // a file, which becomes PictureFileName and the dialog's start
    };
    const HandOver cases[] = {
        {"given at start", [](app::frmMain& f, FakeView&) { f.OpenGivenFile("/pictures/pattern.bmp"); }, true},
        {"dropped",
         [](app::frmMain& f, FakeView&) {
             // Of several dropped files the first is opened; the second is unknown to the decoder
             // and must leave no trace.
             f.Form_DragDrop({"/pictures/pattern.bmp", "/pictures/other.bmp"});
         },
         true},
        {"pasted",
         [](app::frmMain& f, FakeView& v) {
             v.Clipboard = AsPixels(PatternPicture());
             f.Form_Paste();
         },
         false},
    };
    for (const HandOver& c : cases) {
        SCOPED_TRACE(c.how);
        FakeView v;
        FakeDecoder d;
        d.Files["/pictures/pattern.bmp"] = PatternPicture;
        app::frmMain f(v, hid, d);
        f.Load();
        c.give(f, v);
        EXPECT_EQ(v.Text, PatternHex(false));
        EXPECT_EQ(v.Shown, f.Preview.Pixels());
        EXPECT_EQ(v.PreviewShows, 2);
        EXPECT_TRUE(v.Enabled[Control::btData] && v.Enabled[Control::btLCD] && v.Enabled[Control::btEprom]);
        // A pasted picture has no file, so both the name and the dialog's starting point stay
        // empty.
        EXPECT_EQ(f.Image.PictureFileName, c.named ? "/pictures/pattern.bmp" : "");
        EXPECT_EQ(v.OpenStart, c.named ? "/pictures/pattern.bmp" : "");
        EXPECT_EQ(v.DialogShown, 0);
        v.Inverse = true;  // Inverse reads the handed-over picture's preview again
        f.chInv_Click();
        EXPECT_EQ(v.Text, PatternHex(true));
    }
}

// Unlike a failed choice in the Open dialog, which still changes PictureFileName, a failed
// hand-over leaves the name as it was. The reason at the end of a message is the decoder's own
// text where a file was tried.
TEST_F(Behaviour, AFailedHandOverSaysWhyOnStderrAndChangesNothing) {
    struct HandOver {
        const char* how;
        std::function<void(app::frmMain&, FakeView&)> give;
        const char* said;
    };
    const HandOver cases[] = {
        {"given at start", [](app::frmMain& f, FakeView&) { f.OpenGivenFile("/pictures/notes.txt"); },
         "qelt: /pictures/notes.txt is not opened: not a picture\n"},
        {"dropped", [](app::frmMain& f, FakeView&) { f.Form_DragDrop({"/pictures/notes.txt"}); },
         "qelt: the dropped file /pictures/notes.txt is not opened: not a picture\n"},
        {"dropped, no file", [](app::frmMain& f, FakeView&) { f.Form_DragDrop({}); },
         "qelt: nothing dropped is a file\n"},
        {"pasted, no picture",
         [](app::frmMain& f, FakeView& v) {
             v.Clipboard.reset();
             f.Form_Paste();
         },
         "qelt: nothing pasted: the clipboard holds no picture\n"},
        {"pasted, no pixels",
         [](app::frmMain& f, FakeView& v) {
             // A picture of no size is not the same as an empty clipboard: there is something to
             // paste, so it gets a different message.
             v.Clipboard = image::PixelPicture(0, 0, {});
             f.Form_Paste();
         },
         "qelt: the pasted picture is not opened: the picture has no pixels\n"},
    };
    Loaded();
    view.OpenAnswer = "/pictures/pattern.bmp";
    form.btOpen_Click();
    // A good picture is opened first so that there is something to lose. The start is then
    // cleared, because a failed hand-over that set it would otherwise be hard to tell from the
    // earlier opening.
    view.OpenStart.clear();
    const std::vector<image::Colour> shown = view.Shown;
    for (const HandOver& c : cases) {
        SCOPED_TRACE(c.how);
        ::testing::internal::CaptureStderr();
        // The call stands alone between the start and the end of the capture, so the text compared
        // is what this one case wrote.
        c.give(form, view);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
        EXPECT_EQ(form.Image.PictureFileName, "/pictures/pattern.bmp");
        EXPECT_EQ(view.OpenStart, "");
        EXPECT_EQ(view.Text, PatternHex(false));
        EXPECT_EQ(view.Shown, shown);
        EXPECT_EQ(view.PreviewShows, 2);
    }
}

// The menu item with `id`, wherever it stands; null when there is none.
const app::MenuItem* ItemOf(const std::vector<app::MenuItem>& items, int id) {
    // Searches depth first. A submenu's own Id is passed over, since it is not a choice, but its
    // items are searched. The pointer leads into the list passed in, so look the item up again
    // after the menu has been opened anew.
    for (const app::MenuItem& item : items) {
        if (item.Type != app::MenuItem::Kind::Submenu && item.Id == id) return &item;
        if (const app::MenuItem* inner = ItemOf(item.Items, id)) return inner;
    }
    return nullptr;
}

TEST_F(Behaviour, ShowDotsShowsThePageImagesDotsAndLeavesTheImageAsTheDigitizerMadeIt) {
    Loaded();
    view.OpenAnswer = "/pictures/pattern.bmp";
    form.btOpen_Click();
    const image::DisplayBuffer before = form.Image.Buffer;
    const std::vector<image::Colour> picture = view.Shown;
    // Puts the listing in the text box in place of the hex digits. If showing the dots digitized
    // again, the hex text would come back and the comparison with the listing would fail.
    form.btData_Click();  // the listing stays: the dots change only what Picture1 shows
    const std::string listing = view.Text;

    view.MenuAnswer = app::MenuId::ShowDots;
    form.Picture1_ContextMenu(5, 6);
    EXPECT_EQ(view.MenuX, 5);
    EXPECT_EQ(view.MenuY, 6);
    EXPECT_EQ(form.Image.Buffer, before);
    EXPECT_EQ(view.Text, listing);
    EXPECT_EQ(form.Preview.Pixels(), picture);  // the digitizer's source is the picture still
    // Each dot fills its cell: dark where the pattern is dark, the ground elsewhere.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            // The preview is larger than the page image, so the dot is looked up at the preview
            // pixel that stands for it. Shown is one flat list, row after row, hence row *
            // PixelWidth + column.
            const auto column = static_cast<std::size_t>(image::Preview::PixelColumnOf(x));
            const auto row = static_cast<std::size_t>(image::Preview::PixelRowOf(y));
            ASSERT_EQ(view.Shown[row * image::Preview::PixelWidth + column],
                      PatternDark(x, y) ? image::GlassDotColour : image::GlassGroundColour)
                << x << "," << y;
        }
    EXPECT_TRUE(ItemOf(view.Menu, app::MenuId::ShowDots)->Checked == false);  // as it was when opened

    // Inverse still reads the picture, and the dots follow the new image.
    view.Inverse = true;
    form.chInv_Click();
    EXPECT_EQ(view.Text, PatternHex(true));
    EXPECT_EQ(view.Shown, image::GlassPreview(form.Image.Buffer).Pixels());
    // MenuAnswer is still Show dots, so this opening chooses it a second time and switches it off.
    // The picture returns unchanged although Inverse is on: Inverse alters the page image, not the
    // preview.
    form.Picture1_ContextMenu(0, 0);  // Show dots off again: the picture
    EXPECT_TRUE(ItemOf(view.Menu, app::MenuId::ShowDots)->Checked);
    EXPECT_EQ(view.Shown, picture);
    EXPECT_EQ(view.Text, PatternHex(true));
}

// A picture of three frames, each a dark column at a place of its own.
class FramesDecoder final : public image::PictureDecoder {
public:
    std::vector<int> Asked;
    // Frames count from 0, and frame n has its dark column at x = 10 * n: 0, 10 and 20. A frame
    // past the last is refused, but the outcome still reports that there are 3.
    image::DecodeOutcome Decode(const std::string& path, int frame, image::RowSink& sink) override {
        Asked.push_back(frame);
        if (path != "/pictures/frames.gif") return {false, "not a picture", 1};
        if (frame >= 3) return {false, "there is no frame", 3};
        RgbaPicture picture(128, 64);
        for (int y = 0; y < 64; ++y) picture.Set(10 * frame, y, Rgb(0, 0, 0));
        return {image::DeliverRows(picture, sink), {}, 3};
    }
};

// The hex view of a page image with only column `x` dark.
std::string ColumnHex(int x) {
    // A dark column covers all 8 rows of every page, so it gives FF once in each page and 00
    // elsewhere.
    std::string hex;
    for (int page = 0; page < 8; ++page)
        for (int column = 0; column < 128; ++column) hex += column == x ? "FF" : "00";
    return hex;
}

TEST_F(Behaviour, FrameItemsStepThroughTheFramesAndNameTheOneShown) {
    FramesDecoder frames;
    // The fixture's own window shares this view and has already shown its blank preview there, so
    // PreviewShows would count both windows and is not checked in this test.
    app::frmMain f(view, hid, frames);
    f.Load();
    // Finds the submenu by the start of its caption, because the rest changes with the frame. It
    // returns a copy, which stays good when the next opening replaces the menu; if there is none,
    // the empty item fails the caption check.
    const auto frameMenu = [this] {
        for (const app::MenuItem& item : view.Menu)
            if (item.Type == app::MenuItem::Kind::Submenu && item.Caption.rfind("Fra&me", 0) == 0) return item;
        return app::MenuItem{};
    };
    f.Picture1_ContextMenu(0, 0);  // no picture yet: one frame, nothing to step to
    EXPECT_EQ(frameMenu().Caption, "Fra&me 1 of 1");
    EXPECT_FALSE(frameMenu().Enabled);

    view.OpenAnswer = "/pictures/frames.gif";
    f.btOpen_Click();
    EXPECT_EQ(view.Text, ColumnHex(0));
    // The caption is the one offered before the step, the column the one shown after it. Stepping
    // wraps at both ends: next from frame 3 gives column 0, and previous from frame 1 gives column
    // 20, the third frame.
    const struct {
        int id;
        const char* caption;  // the frame menu's, before the step
        int column;
    } steps[] = {{app::MenuId::NextFrame, "Fra&me 1 of 3", 10},
                 {app::MenuId::NextFrame, "Fra&me 2 of 3", 20},
                 {app::MenuId::NextFrame, "Fra&me 3 of 3", 0},
                 {app::MenuId::PreviousFrame, "Fra&me 1 of 3", 20}};
    for (const auto& step : steps) {
        view.MenuAnswer = step.id;
        f.Picture1_ContextMenu(0, 0);
        EXPECT_EQ(frameMenu().Caption, step.caption);
        EXPECT_TRUE(frameMenu().Enabled);
        EXPECT_EQ(view.Text, ColumnHex(step.column)) << step.caption;
        EXPECT_EQ(view.Shown, f.Preview.Pixels());
    }
    // A new picture starts at its first frame.
    f.btOpen_Click();
    // The third frame was showing, so column 0 can only come from going back to the first frame.
    EXPECT_EQ(view.Text, ColumnHex(0));
    EXPECT_EQ(frames.Asked.back(), 0);
}

TEST_F(Behaviour, TheMenuMarksTheChoicesAndACancelledThresholdKeepsTheTone) {
    Loaded();
    view.OpenAnswer = "/pictures/pattern.bmp";
    form.btOpen_Click();
    // At the start: the colour rule, stretched, unturned, on white.
    form.Picture1_ContextMenu(0, 0);
    // The ids of a group follow one another from its First value, so id + 1 is the second choice
    // of the same group and must be unmarked.
    for (const int id :
         {app::MenuId::FirstTone, app::MenuId::FirstFit, app::MenuId::FirstRotate, app::MenuId::FirstBackground}) {
        ASSERT_NE(ItemOf(view.Menu, id), nullptr);
        EXPECT_TRUE(ItemOf(view.Menu, id)->Checked) << id;
        EXPECT_FALSE(ItemOf(view.Menu, id + 1)->Checked) << id;
    }
    EXPECT_EQ(ItemOf(view.Menu, app::MenuId::FirstTone + 2)->Caption, "&Threshold\u2026");

    // No number has been set as the answer yet, which the window takes as Cancel. It did ask,
    // starting from 128, but the tone stays the colour rule.
    view.MenuAnswer = app::MenuId::FirstTone + 2;  // Threshold..., then Cancel
    form.Picture1_ContextMenu(0, 0);
    EXPECT_EQ(view.NumberAsked, 1);
    EXPECT_EQ(view.NumberStart, 128);
    EXPECT_EQ(form.Choices().Tone, app::ToneChoice::ColourRule);
    EXPECT_EQ(view.Text, PatternHex(false));

    // The pattern is pure black on white, so a level of 40 gives the same hex text as the colour
    // rule. The change therefore has to be read from Choices and from the menu's marks.
    view.NumberAnswer = 40;  // then 40: the dark dots of the pattern stay dark
    form.Picture1_ContextMenu(0, 0);
    EXPECT_EQ(form.Choices().Tone, app::ToneChoice::Threshold);
    EXPECT_EQ(form.Choices().Threshold, 40);
    EXPECT_EQ(view.Text, PatternHex(false));
    // With no choice to make, the menu is opened just to read its marks.
    view.MenuAnswer.reset();
    form.Picture1_ContextMenu(0, 0);
    EXPECT_TRUE(ItemOf(view.Menu, app::MenuId::FirstTone + 2)->Checked);
    EXPECT_FALSE(ItemOf(view.Menu, app::MenuId::FirstTone)->Checked);
    view.NumberAnswer = 40;
    view.MenuAnswer = app::MenuId::FirstTone + 2;  // asked again, from the level chosen
    form.Picture1_ContextMenu(0, 0);
    EXPECT_EQ(view.NumberStart, 40);
}

TEST_F(Behaviour, InverseDigitizesThePreviewAsItStandsAndEnablesTheDeviceButtons) {
    Loaded();
    view.Inverse = true;  // the light background counts as lit in inverse mode
    form.chInv_Click();
    // The page image is 1024 bytes, so 2048 digits: every dot is lit with Inverse on and none with
    // it off.
    EXPECT_EQ(view.Text, std::string(2048, 'F'));
    EXPECT_TRUE(DeviceButtonsEnabled());
    view.Inverse = false;
    form.chInv_Click();
    EXPECT_EQ(view.Text, std::string(2048, '0'));
}

TEST_F(Behaviour, AFailingDigitizeShowsItsTextAndLeavesTheButtonsAlone) {
    Loaded();
    // The throw meets the first text DigitizePicture shows and no later one, so the error message
    // itself gets through.
    view.ThrowOnNextText = true;
    form.DigitizePicture();
    EXPECT_EQ(view.Text, "Error while digitizing!!");
    EXPECT_FALSE(view.Enabled[Control::btData]);
    EXPECT_FALSE(view.Enabled[Control::btLCD]);
    EXPECT_FALSE(view.Enabled[Control::btEprom]);
}

TEST_F(Behaviour, DataShowsTheListingWithItsLineEnds) {
    Loaded();
    view.Inverse = true;
    form.chInv_Click();
    form.btData_Click();
    // 32 lines of 32 values cover the 1024 bytes. Each value brings its comma, the first included,
    // and each line ends in CR LF.
    std::string line = "        DB ";
    for (int i = 0; i < 32; ++i) line += ",0xFF";
    line += "\r\n";
    std::string listing;
    for (int i = 0; i < 32; ++i) listing += line;
    EXPECT_EQ(view.Text, listing);
    EXPECT_EQ(form.Image.HexText, listing);
}

TEST_F(Behaviour, LcdSendsTheImageAndTheViewMirrorsTheLog) {
    // The controller has to be attached before the click, which is when the device is used.
    hid.Interfaces().push_back(platform::VirtualControllerInterface());
    Loaded();
    view.Inverse = true;
    form.chInv_Click();
    form.btLCD_Click();
    // One command and then 32 blocks of 32 bytes, which makes up the 1024 bytes of the image.
    ASSERT_EQ(hid.Reports().size(), 33u);
    EXPECT_EQ(hid.Reports()[0].Bytes[1], 0x2A);
    EXPECT_EQ(hid.Reports()[0].Bytes[2], 0x31);
    // A report is 33 bytes: the report ID, 0, and then 32 bytes of data. That is why the command's
    // own bytes are read from index 1 on.
    std::vector<std::uint8_t> block(33, 0xFF);
    block[0] = 0;
    EXPECT_EQ(hid.Reports()[32].Bytes, block);
    EXPECT_EQ(view.LogLines, form.Log().Lines());
    EXPECT_EQ(view.SelectedLogLine, form.Log().ListIndex());
    EXPECT_EQ(view.SelectedLogLine, static_cast<int>(view.LogLines.size()) - 1);
}

TEST_F(Behaviour, EpromSendsToTheSlotAndMovesTheSelectionOn) {
    hid.Interfaces().push_back(platform::VirtualControllerInterface());
    Loaded();
    // Inverse is off here; the click serves to digitize the blank preview, so that there is an
    // image to send.
    form.chInv_Click();
    view.SetSlotListIndex(63);
    form.btEprom_Click();
    ASSERT_EQ(hid.Reports().size(), 33u);
    // The slot byte is the slot number times 4: 63 gives 252, the last whole slot that fits in a
    // byte, as 64 would need 256.
    EXPECT_EQ(hid.Reports()[0].Bytes[4], 252);  // slot 63
    EXPECT_EQ(view.SlotText(), " 64");
    form.btEprom_Click();  // 64 is out of range: nothing sent, the selection stays
    EXPECT_EQ(hid.Reports().size(), 33u);
    EXPECT_EQ(view.SlotText(), " 64");

    // The fraction is kept until after the multiplication: 2.5 * 4 = 10, where cutting it to 2
    // first would give 8.
    view.TypeSlotText("2.5");  // typed: slot byte 10, then the first item
    form.btEprom_Click();
    ASSERT_EQ(hid.Reports().size(), 66u);
    // The first transfer filled reports 0 to 32, so 33 is the command of the second.
    EXPECT_EQ(hid.Reports()[33].Bytes[4], 10);
    EXPECT_EQ(view.SlotText(), " 0");
}

TEST_F(Behaviour, ShowEpromSendsOneCommandOrLogsThatNoDeviceWasFound) {
    Loaded();
    form.btShow_Click();
    EXPECT_TRUE(hid.Reports().empty());
    ASSERT_FALSE(view.LogLines.empty());
    EXPECT_EQ(view.LogLines.back(), " Device not found.");

    // A second window with a simulated device of its own, so its reports and handles are counted
    // apart from the first window's. Load is not called: the command works on a window that was
    // merely constructed.
    platform::SimulatedHid withController;
    withController.Interfaces().push_back(platform::VirtualControllerInterface());
    FakeView other;
    app::frmMain second(other, withController, decoder);
    second.btShow_Click();
    ASSERT_EQ(withController.Reports().size(), 1u);
    EXPECT_EQ(withController.Reports()[0].Bytes[2], 0x33);
    second.Unload();
    // Taken after Unload, which has to give back the handles the click opened.
    EXPECT_EQ(withController.OpenHandles(), 0);
}

}  // namespace
}  // namespace qelt::testing
