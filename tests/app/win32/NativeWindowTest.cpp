// The native window under Wine: its controls as the table places them, the tab order, the colours,
// a picture opened and digitized, the buttons' states, and the settings file written on close.
#include "app/win32/NativeWindow.h"
#include "image/preview/Digitizer.h"
#include "image/decode/wic/WicPictureDecoder.h"
#include "testing/simulated/SimulatedHid.h"
#include "tests/image/ParityCheck.h"

#include <commctrl.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace qelt::app::win32 {
namespace {

namespace fs = std::filesystem;

// The Open dialog's stand-in: answers with the next canned path and remembers what it was asked.
class CannedDialog final : public FileOpenDialog {
public:
    std::optional<std::string> Answer;
    std::vector<FileFilter> Filters;
    int FilterIndex = 0;
    int Shown = 0;
    std::string Start;
    void StartAt(const std::string& path) override { Start = path; }
    std::optional<std::string> Show(HWND, const std::vector<FileFilter>& filters, int filterIndex) override {
        ++Shown;
        Filters = filters;
        FilterIndex = filterIndex;
        return Answer;
    }
};

std::string TextOf(HWND window) {
    // GetWindowTextA counts the terminating null in the buffer size, hence the extra byte: "Open"
    // needs 5 bytes, the call returns 4, and the next line trims the string to these. The trim
    // also matters because the reported length may exceed the real one.
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::string ClassOf(HWND window) {
    // Zeroed beforehand, so a failing call yields an empty name instead of stray bytes.
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string Read(const fs::path& path) {
    // Binary mode keeps the \r\n pairs that the settings checks compare; a file that cannot be
    // opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each test runs in a directory of its own, which is the current directory while the window lives.
class NativeWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Wine draws windows on an X display; without one there is no window to test.
        const char* display = std::getenv("DISPLAY");
        // The skip returns from SetUp at once, leaving previous_ empty. GoogleTest still calls
        // TearDown, which uses that to tell that there is nothing to undo.
        if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display for Wine (DISPLAY is unset)";
        // WIC works through COM, which must be initialised on this thread before a picture is
        // decoded; TearDown holds the matching CoUninitialize.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        dir_ = fs::temp_directory_path() / ("qelt-window-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        // Taken before the directory changes, since TearDown has to return to it.
        previous_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        if (previous_.empty()) return;
        // The order counts: the window goes while COM and its directory still exist, then the
        // process leaves the directory, because Windows refuses to remove one that is still
        // current.
        window_.reset();
        fs::current_path(previous_);
        // With an error code, a file that cannot be deleted does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
        CoUninitialize();
    }
    // Load is called by hand, then the messages it left in the queue are handled, so a test starts
    // with a settled window. The reference holds until the next Open or TearDown.
    NativeWindow& Open() {
        window_ = std::make_unique<NativeWindow>(GetModuleHandleA(nullptr), platform_, decoder_, dialog_);
        window_->Form.Load();
        Pump();
        return *window_;
    }
    HWND Control(app::Control control) const { return window_->View.ControlWindow(control); }
    void Click(app::Control control) {
        // Sending, unlike posting, returns only after the button has notified its parent, so the
        // click's handler has run by then; Pump deals with whatever that handler posted.
        SendMessageA(Control(control), BM_CLICK, 0, 0);
        Pump();
    }
    static void Pump() {
        MSG message;
        // PeekMessageA returns false on an empty queue, where GetMessageA would wait and hang the
        // test. Keys are not passed through IsDialogMessageA here, so the tab order test makes
        // that call itself.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    std::string WriteParityPicture(const std::string& name) {
        for (const image::testing::ParityPicture& p : image::testing::ParityPictures()) {
            if (p.Name != name) continue;
            // The temporary stream closes at the end of this statement, so the file is complete
            // before its path is handed to the dialog.
            std::ofstream(dir_ / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(p.Bytes.data()), static_cast<std::streamsize>(p.Bytes.size()));
            return (dir_ / name).string();
        }
        // A name that is not among the parity pictures gives an empty path and writes no file.
        return {};
    }

    fs::path dir_;
    // Empty until SetUp has got past the display check.
    fs::path previous_;
    platform::SimulatedHid platform_;
    image::WicPictureDecoder decoder_;
    CannedDialog dialog_;
    // Declared last and so destroyed first, ahead of the platform, decoder and dialog it was
    // constructed with.
    std::unique_ptr<NativeWindow> window_;
};

// The client area and every control where the twips put them at `dpi`.
void ExpectPlacedAt(const Win32View& view, int dpi) {
    SCOPED_TRACE("at " + std::to_string(dpi) + " dpi");
    EXPECT_EQ(view.Dpi(), dpi);
    const auto px = [dpi](double twips) { return MulDiv(static_cast<int>(twips), dpi, 1440); };
    RECT client{};
    GetClientRect(view.Window(), &client);
    EXPECT_EQ(client.right, px(ClientWidthTwips));
    EXPECT_EQ(client.bottom, px(ClientHeightTwips));
    for (const ControlPlace& place : Controls) {
        SCOPED_TRACE(place.Name);
        RECT r{};
        GetWindowRect(view.ControlWindow(place.Id), &r);
        MapWindowPoints(nullptr, view.Window(), reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, px(place.Twips.Left));
        EXPECT_EQ(r.top, px(place.Twips.Top));
        EXPECT_EQ(r.right - r.left, px(place.Twips.Width));
        if (place.Id != Control::Combo1) {
            EXPECT_EQ(r.bottom - r.top, px(place.Twips.Height));
        }
    }
}

// The height of the font a control draws with.
LONG FontHeight(HWND control) {
    LOGFONTA font{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font.lfHeight;
}

TEST_F(NativeWindowTest, ControlsStandWhereTheTwipsPutThemWithTheirStartStates) {
    NativeWindow& w = Open();
    EXPECT_EQ(TextOf(w.View.Window()), "Qelt");
    ExpectPlacedAt(w.View, w.View.Dpi());
    // The program's icon in both sizes the class has.
    EXPECT_NE(GetClassLongPtrA(w.View.Window(), GCLP_HICON), 0);
    EXPECT_NE(GetClassLongPtrA(w.View.Window(), GCLP_HICONSM), 0);
    // The preview's inner area is the raster's 337 x 167 pixels at 96 dots per inch (at another
    // density the box's edges, the system's, need not scale with it).
    if (w.View.Dpi() == 96) {
        RECT inner{};
        GetClientRect(Control(Control::Picture1), &inner);
        EXPECT_EQ(inner.right, image::Preview::PixelWidth);
        EXPECT_EQ(inner.bottom, image::Preview::PixelHeight);
    }

    const struct {
        app::Control control;
        const char* windowClass;
        const char* text;
    } expected[] = {
        {Control::btOpen, "Button", "Open"},   {Control::btData, "Button", "Data"},
        {Control::btLCD, "Button", "LCD"},     {Control::btShow, "Button", "Show Eprom"},
        {Control::chInv, "Button", "Inverse"}, {Control::Combo1, "ComboBox", " 0"},
        {Control::btEprom, "Button", "Eprom"}, {Control::Picture1, "QeltPictureBox", ""},
        {Control::Text1, "Edit", ""},          {Control::lstResults, "ListBox", ""},
    };
    for (const auto& e : expected) {
        const ControlPlace& place = PlaceOf(e.control);
        SCOPED_TRACE(place.Name);
        HWND control = Control(e.control);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(GetParent(control), w.View.Window());
        EXPECT_STRCASEEQ(ClassOf(control).c_str(), e.windowClass);
        EXPECT_EQ(TextOf(control), e.text);
        EXPECT_EQ(IsWindowEnabled(control) != FALSE, place.EnabledAtStart);
    }

    HWND combo = Control(Control::Combo1);
    ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 101);
    char item[8] = {};
    SendMessageA(combo, CB_GETLBTEXT, 100, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, " 100");
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(GetWindowLongA(combo, GWL_STYLE) & CBS_DROPDOWN);
    EXPECT_FALSE(GetWindowLongA(combo, GWL_STYLE) & CBS_SORT);
    EXPECT_FALSE(GetWindowLongA(Control(Control::lstResults), GWL_STYLE) & LBS_SORT);
    const LONG textStyle = GetWindowLongA(Control(Control::Text1), GWL_STYLE);
    EXPECT_TRUE(textStyle & ES_MULTILINE);
    EXPECT_TRUE(textStyle & WS_VSCROLL);
    EXPECT_FALSE(textStyle & WS_HSCROLL);
    EXPECT_FALSE(textStyle & ES_AUTOHSCROLL);  // long lines wrap
}

// Moved to a monitor of 144 dpi and back to one of 96, the window lays itself out in twips at each,
// its fonts following, where the system's suggested frame put it.
TEST_F(NativeWindowTest, ADensityChangePlacesTheControlsInTwipsAtTheNewDpi) {
    NativeWindow& w = Open();
    const int start = w.View.Dpi();
    const LONG startFont = FontHeight(Control(Control::btOpen));
    ASSERT_NE(startFont, 0);
    for (const int dpi : {144, 96, start}) {
        RECT frame{};
        GetWindowRect(w.View.Window(), &frame);
        RECT suggested{frame.left + 40, frame.top + 30,
                       frame.left + 40 + MulDiv(frame.right - frame.left, dpi, w.View.Dpi()),
                       frame.top + 30 + MulDiv(frame.bottom - frame.top, dpi, w.View.Dpi())};
        SendMessageA(w.View.Window(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        Pump();
        ExpectPlacedAt(w.View, dpi);
        GetWindowRect(w.View.Window(), &frame);
        EXPECT_EQ(frame.left, suggested.left);
        EXPECT_EQ(frame.top, suggested.top);
        EXPECT_EQ(FontHeight(Control(Control::btOpen)), MulDiv(startFont, dpi, start));
        EXPECT_EQ(FontHeight(Control(Control::Text1)), MulDiv(startFont, dpi, start));
    }
}

TEST_F(NativeWindowTest, TabWalksTheTableOrderAndLeavesTheTextBox) {
    NativeWindow& w = Open();
    HWND window = w.View.Window();
    // Every control is a tab stop, in the order of the table, round to the first again (Tab skips
    // disabled controls, so all are enabled for the walk).
    for (const ControlPlace& c : Controls) w.View.SetEnabled(c.Id, true);
    HWND at = Control(Controls[0].Id);
    // The index runs one past the last control; the remainder then gives 0, so the final step
    // expects the first control again.
    for (std::size_t i = 1; i <= std::size(Controls); ++i) {
        at = GetNextDlgTabItem(window, at, FALSE);
        EXPECT_EQ(at, Control(Controls[i % std::size(Controls)].Id)) << "after " << Controls[i - 1].Name;
    }
    // Tab pressed in the multi-line text box moves on instead of typing a tab.
    SetFocus(Control(Control::Text1));
    MSG tab{Control(Control::Text1), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    // IsDialogMessageA asks the focused control which keys it wants, and a multi-line edit box
    // normally claims them all. It moves the focus only if this text box gives Tab up.
    EXPECT_TRUE(IsDialogMessageA(window, &tab));
    Pump();
    EXPECT_EQ(GetFocus(), Control(Control::chInv));
    EXPECT_EQ(TextOf(Control(Control::Text1)), "");

    // After the Open dialog or another program had the focus, it comes back where it was.
    SetFocus(Control(Control::btShow));
    // The activation messages are sent directly, so the result does not hang on a window manager.
    // Focus is put on the parent in between, so only the window's own memory of btShow can bring
    // it back.
    SendMessageA(window, WM_ACTIVATE, WA_INACTIVE, 0);
    SetFocus(window);
    SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(GetFocus(), Control(Control::btShow));
}

TEST_F(NativeWindowTest, BackgroundsAreTheSystemColoursTheTableNames) {
    NativeWindow& w = Open();
    EXPECT_EQ(w.Form.Preview.BackColor(), GetSysColor(COLOR_INACTIVECAPTION));
    // A memory context is enough, as the handler only has to set its background colour and return
    // a brush.
    HDC dc = CreateCompatibleDC(nullptr);
    for (app::Control control : {Control::Text1, Control::lstResults}) {
        const UINT message = control == Control::Text1 ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX;
        // An odd colour is set first, so that a match afterwards shows the handler changed it, in
        // the second round too.
        SetBkColor(dc, RGB(1, 2, 3));
        const LRESULT brush = SendMessageA(w.View.Window(), message, reinterpret_cast<WPARAM>(dc),
                                           reinterpret_cast<LPARAM>(Control(control)));
        // The system keeps one shared brush for each system colour, so the handles themselves can
        // be compared, and nobody has to delete the brush.
        EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), GetSysColorBrush(COLOR_SCROLLBAR)) << PlaceOf(control).Name;
        EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_SCROLLBAR)) << PlaceOf(control).Name;
    }
    DeleteDC(dc);
}

// The preview as Picture1 paints it, read back pixel by pixel (96 dots per inch: one to one).
std::vector<COLORREF> Painted(HWND box) {
    const int w = image::Preview::PixelWidth, h = image::Preview::PixelHeight;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made compatible with the screen, not with dc: a fresh memory context holds a monochrome
    // bitmap, and a bitmap compatible with it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The box draws straight into the given context, so the result does not depend on its being
    // visible or uncovered on the screen.
    SendMessageA(box, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    std::vector<COLORREF> pixels;
    // Row by row from the top, so pixel x, y lands at index y * 337 + x, the order in which the
    // test compares it with the raster.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(GetPixel(dc, x, y));
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
}

TEST_F(NativeWindowTest, OpenDigitizesThePictureAndEnablesTheButtons) {
    NativeWindow& w = Open();
    const std::string name = "bmp-24-bottom-up-173x59.bmp";
    dialog_.Answer = WriteParityPicture(name);
    Click(Control::btOpen);

    EXPECT_EQ(dialog_.Filters, (std::vector<FileFilter>{{"All Files (*.*)", "*.*"}, {"BMP Files(*.bmp)", "*.bmp"}}));
    // The dialog counts filters from 1, so 2 preselects the BMP entry.
    EXPECT_EQ(dialog_.FilterIndex, 2);
    // The length must be given, as the text has nulls inside: 16 + 4 + 17 + 6 bytes for the four
    // strings with their nulls, and one more null to end the list, make 44.
    EXPECT_EQ(FilterText(dialog_.Filters), std::string("All Files (*.*)\0*.*\0BMP Files(*.bmp)\0*.bmp\0\0", 44));
    // The same page image as the Linux build's, through the window's own preview.
    EXPECT_EQ(TextOf(Control(Control::Text1)), image::testing::ReadParityPages(QELT_PARITY_PAGES)[name]);
    for (app::Control control : {Control::btData, Control::btLCD, Control::btEprom})
        EXPECT_TRUE(IsWindowEnabled(Control(control))) << PlaceOf(control).Name;

    // Picture1 paints exactly the preview's raster.
    const std::vector<COLORREF> painted = Painted(Control(Control::Picture1));
    const std::vector<image::Colour>& raster = w.Form.Preview.Pixels();
    ASSERT_EQ(painted.size(), raster.size());
    // Differences are counted so that a wrong picture gives one failure with a number, not one for
    // each of the 56279 pixels.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < raster.size(); ++i) differing += painted[i] != raster[i];
    EXPECT_EQ(differing, 0u);

    Click(Control::btData);
    EXPECT_EQ(TextOf(Control(Control::Text1)), image::BuildListing(w.Form.Image.Buffer));

    // The listing is on show at this point; switching Inverse digitizes anew and brings back the
    // hex view.
    Click(Control::chInv);
    // The expected page is computed in a buffer of its own from the same preview, so it does not
    // lean on the window's result.
    image::DisplayBuffer inverse{};
    image::Digitize(w.Form.Preview, true, inverse);
    EXPECT_EQ(TextOf(Control(Control::Text1)), image::BuildHexView(inverse));
}

// A drop of `files` as Explorer hands it to the window: a DROPFILES block with the names after it.
void DropFiles(HWND window, const std::vector<std::string>& files) {
    std::string names;
    for (const std::string& file : files) names += file + '\0';
    names += '\0';
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
    auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
    drop->pFiles = sizeof(DROPFILES);
    std::copy(names.begin(), names.end(), reinterpret_cast<char*>(drop + 1));
    GlobalUnlock(block);
    SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);  // the window frees it
}

TEST_F(NativeWindowTest, AFileDroppedOnTheWindowOpensAndAFileThatIsNoPictureChangesNothing) {
    NativeWindow& w = Open();
    const std::string name = "bmp-24-bottom-up-173x59.bmp";
    const std::string picture = WriteParityPicture(name);
    std::ofstream(dir_ / "notes.txt") << "just text\n";
    DropFiles(w.View.Window(), {(dir_ / "notes.txt").string()});
    Pump();
    EXPECT_EQ(TextOf(Control(Control::Text1)), "");
    EXPECT_TRUE(dialog_.Start.empty());

    DropFiles(w.View.Window(), {picture, (dir_ / "notes.txt").string()});
    Pump();
    EXPECT_EQ(TextOf(Control(Control::Text1)), image::testing::ReadParityPages(QELT_PARITY_PAGES)[name]);
    EXPECT_EQ(w.Form.Image.PictureFileName, picture);
    EXPECT_EQ(dialog_.Start, picture);
    EXPECT_TRUE(IsWindowEnabled(Control(Control::btLCD)));
    EXPECT_EQ(dialog_.Shown, 0);
}

TEST_F(NativeWindowTest, CtrlVPastesABitmapFromTheClipboard) {
    NativeWindow& w = Open();
    // A 16 x 8 device-independent bitmap, dark on its left half, bottom-up as DIBs are stored.
    const int width = 16, height = 8;
    HGLOBAL block = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + width * height * 3);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    *header = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    auto* pixels = reinterpret_cast<std::uint8_t*>(header + 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) std::fill_n(pixels + (y * width + x) * 3, 3, x < width / 2 ? 0 : 255);
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(w.View.Window()));
    EmptyClipboard();
    SetClipboardData(CF_DIB, block);
    CloseClipboard();

    // Ctrl+V on a button, through the program's own message loop, which takes it for the window.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    PostMessageA(Control(Control::btShow), WM_KEYDOWN, 'V', 1);
    PostQuitMessage(0);  // taken once the queue holds nothing else
    Win32View::RunMessageLoop(w.View.Window());
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    // Columns 0 to 63 dark, 64 to 127 light, every page alike.
    std::string page;
    for (int column = 0; column < 128; ++column) page += column < 64 ? "FF" : "00";
    std::string expected;
    for (int p = 0; p < 8; ++p) expected += page;
    EXPECT_EQ(w.Form.Image.HexText, expected);
    EXPECT_TRUE(w.Form.Image.PictureFileName.empty());
}

// A popup menu's captions, a submenu's after its own caption and ">", a check or radio mark as "*".
std::vector<std::wstring> MenuCaptions(HMENU menu) {
    std::vector<std::wstring> captions;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        std::wstring caption = text;
        if ((GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) != 0) caption += L"*";
        if (HMENU sub = GetSubMenu(menu, i)) {
            caption += L">";
            for (const std::wstring& inner : MenuCaptions(sub)) caption += L" " + inner;
        }
        captions.push_back(caption);
    }
    return captions;
}

TEST_F(NativeWindowTest, ThePreviewsMenuOpensOnARightClickAndFromTheKeyboardAndAChoiceApplies) {
    NativeWindow& w = Open();
    // Dark blue on the left, white on the right: no dot by the colour rule, the left half by luminance.
    std::vector<std::uint8_t> rgba(128 * 64 * 4, 255);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = &rgba[static_cast<std::size_t>(y * 128 + x) * 4];
            p[0] = 0, p[1] = 0, p[2] = 80;
        }
    HGLOBAL block = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + 128 * 64 * 4);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    *header = {sizeof(BITMAPINFOHEADER), 128, -64, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    auto* pixels = reinterpret_cast<std::uint8_t*>(header + 1);
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        pixels[i] = rgba[i + 2], pixels[i + 1] = rgba[i + 1], pixels[i + 2] = rgba[i];
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(w.View.Window()));
    EmptyClipboard();
    SetClipboardData(CF_DIB, block);
    CloseClipboard();
    SendMessageA(w.View.Window(), WM_PASTE, 0, 0);
    ASSERT_EQ(TextOf(Control(Control::Text1)), std::string(2048, '0'));

    std::vector<std::wstring> shown;
    POINT at{};
    UINT answer = 0;
    int opened = 0;
    w.View.SetMenuTracker([&](HMENU menu, int x, int y, HWND owner) {
        ++opened;
        EXPECT_EQ(owner, w.View.Window());
        shown = MenuCaptions(menu);
        at = {x, y};
        return answer;
    });
    // A right click on the preview: the menu where the pointer is.
    answer = 11;  // Threshold (automatic)
    SendMessageA(w.View.Window(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Control(Control::Picture1)),
                 MAKELPARAM(1400, 700));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(at.x, 1400);
    EXPECT_EQ(at.y, 700);
    EXPECT_EQ(
        shown,
        (std::vector<std::wstring>{
            L"Show &dots", L"",
            L"&Tone> &Colour rule* Threshold (a&utomatic) &Threshold\u2026 &Floyd\u2013Steinberg &Atkinson &Bayer",
            L"&Fit> &Stretch* C&ontain &Cover", L"&Rotate> 0\u00b0* 90\u00b0 180\u00b0 270\u00b0",
            L"&Background> &White* Blac&k", L"Fra&me 1 of 1> &Next frame &Previous frame"}));
    std::string left;
    for (int page = 0; page < 8; ++page)
        for (int x = 0; x < 128; ++x) left += x < 64 ? "FF" : "00";
    EXPECT_EQ(TextOf(Control(Control::Text1)), left);

    // A right click elsewhere opens nothing; the keyboard's menu opens at the preview's corner.
    SendMessageA(w.View.Window(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Control(Control::btShow)),
                 MAKELPARAM(10, 10));
    EXPECT_EQ(opened, 1);
    answer = 10;  // Colour rule
    SendMessageA(w.View.Window(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Control(Control::btShow)),
                 MAKELPARAM(-1, -1));
    EXPECT_EQ(opened, 2);
    POINT corner{0, 0};
    ClientToScreen(Control(Control::Picture1), &corner);
    EXPECT_EQ(at.x, corner.x);
    EXPECT_EQ(at.y, corner.y);
    EXPECT_EQ(TextOf(Control(Control::Text1)), std::string(2048, '0'));
    EXPECT_NE(shown[2].find(L"Threshold (a&utomatic)*"), std::wstring::npos);
}

TEST_F(NativeWindowTest, ShowEpromBeforeAnyPictureLogsTheSearchInTheList) {
    Open();
    Click(Control::btShow);
    HWND list = Control(Control::lstResults);
    const auto lines = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    ASSERT_GT(lines, 0);
    std::string last(static_cast<std::size_t>(SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(lines - 1), 0)),
                     '\0');
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(lines - 1), reinterpret_cast<LPARAM>(last.data()));
    EXPECT_NE(last.find("Device not found."), std::string::npos) << last;
}

TEST_F(NativeWindowTest, CancelOrAFileThatIsNoPictureChangesNothingVisible) {
    NativeWindow& w = Open();
    const struct {
        const char* what;
        std::optional<std::string> answer;
    } cases[] = {{"cancelled", std::nullopt},
                 {"not a picture", (dir_ / "notes.txt").string()},
                 {"missing", (dir_ / "gone.bmp").string()}};
    std::ofstream(dir_ / "notes.txt") << "just text\n";
    SetWindowTextA(Control(Control::Text1), "typed by the user");
    for (const auto& c : cases) {
        dialog_.Answer = c.answer;
        Click(Control::btOpen);
        EXPECT_EQ(TextOf(Control(Control::Text1)), "typed by the user") << c.what;
        EXPECT_FALSE(IsWindowEnabled(Control(Control::btData))) << c.what;
    }
    EXPECT_EQ(dialog_.Shown, 3);
    EXPECT_EQ(w.Form.Image.PictureFileName, (dir_ / "gone.bmp").string());
}

TEST_F(NativeWindowTest, ClosingWritesTheSettingsFileInTheStartDirectory) {
    // The example file: Top 7965, Left 19410, an empty third value, 23 bytes.
    const std::string example("\" 7965\"\r\n\" 19410\"\r\n\"\"\r\n", 23);
    std::ofstream(dir_ / "Qelt.INI", std::ios::binary) << example;
    NativeWindow& w = Open();
    const PixelRect frame = w.View.FrameRect();
    std::vector<PixelRect> screens = w.View.ScreenAreas();
    ASSERT_FALSE(screens.empty());
    const bool fits = screens[0].Left + screens[0].Width >= frame.Left + frame.Width &&
                      screens[0].Top + screens[0].Height >= frame.Top + frame.Height;
    if (fits) {
        // At 15 twips a pixel the frame belongs at 1294, 531. Both saved values are whole
        // multiples of 15, so converting back on close gives exactly the same file.
        EXPECT_EQ(frame.Left, 19410 / 15);
        EXPECT_EQ(frame.Top, 7965 / 15);
    }
    // Remembered before the current directory changes below, as the settings file is looked for
    // here afterwards.
    const fs::path start = fs::current_path();
    EXPECT_EQ(w.Form.Module1.SettingsPath(), start.string() + "\\Qelt.INI");
    fs::create_directories(dir_ / "elsewhere");
    fs::current_path(dir_ / "elsewhere");  // the file still goes where the program started
    SendMessageA(w.View.Window(), WM_CLOSE, 0, 0);
    Pump();
    // The native window is gone although the NativeWindow object lives on until TearDown.
    EXPECT_FALSE(IsWindow(w.View.Window()));
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere" / "Qelt.INI"));
    if (fits) {
        EXPECT_EQ(Read(start / "Qelt.INI"), example);
    } else {
        // A screen too small for the design position: the window was brought onto it, and the
        // file holds where it stood.
        const std::string written = Read(start / "Qelt.INI");
        // The last four characters are the third line: two quotes and the line end, so the empty
        // value survived.
        EXPECT_EQ(written.substr(written.size() - 4), "\"\"\r\n");
        // Reached only after the checks above, so a failure among them still counts.
        GTEST_SKIP() << "the screen is too small to keep the design position; run under a large Xvfb screen";
    }
}

// The bytes of a file named in the ANSI code page.
std::string ReadAnsi(const std::string& path) {
    std::string bytes;
    // fopen takes the narrow name as it stands, while a std::filesystem::path would first convert
    // it to wide characters. A file that does not open gives an empty string.
    if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
        // The character is held as an int, so that a byte of 0xFF is not mistaken for EOF.
        for (int c; (c = std::fgetc(in)) != EOF;) bytes += static_cast<char>(c);
        std::fclose(in);
    }
    return bytes;
}

TEST_F(NativeWindowTest, SettingsFileInAFolderNamedBeyondAscii) {
    // "Jörg" in the ANSI code page (1252): the name the system's narrow calls use for the folder.
    const std::string folder = dir_.string() + "\\J\xF6rg";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    const std::string settings = folder + "\\Qelt.INI";
    if (std::FILE* out = std::fopen(settings.c_str(), "wb")) {
        std::fputs("\" 1500\"\r\n\" 1500\"\r\n\"kept\"\r\n", out);
        std::fclose(out);
    }
    NativeWindow& w = Open();
    // Compared byte for byte: the folder's name must not be converted on its way into the settings
    // path.
    EXPECT_EQ(w.Form.Module1.SettingsDir, folder);
    EXPECT_EQ(w.View.FrameRect().Left, 100);  // 1500 twips
    SendMessageA(w.View.Window(), WM_CLOSE, 0, 0);
    Pump();
    // The position comes back unchanged, 1500 twips being exactly 100 pixels, and so does the
    // third value.
    EXPECT_EQ(ReadAnsi(settings), "\" 1500\"\r\n\" 1500\"\r\n\"kept\"\r\n");
    SetCurrentDirectoryA(dir_.string().c_str());
}

}  // namespace
}  // namespace qelt::app::win32
