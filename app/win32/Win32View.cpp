#include "app/win32/Win32View.h"

#include "app/win32/NumberDialog.h"
#include "app/win32/PictureBox.h"
#include "app/win32/ScreenDensity.h"
#include "app/win32/WideText.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <vector>

namespace qelt::app::win32 {

namespace {

constexpr const char* MainClassName = "QeltMainWindow";
constexpr UINT_PTR TextTabSubclass = 1;
// Child window ids: the control's number from 100 on, clear of IDOK and IDCANCEL that
// IsDialogMessage sends for Enter and Escape.
constexpr int FirstControlId = 100;
// The combo box's height on creation is its dropped-down list's too.
constexpr double DroppedListTwips = 3000;
// Style of the frame: a fixed-size window, since the controls stand where the twips put them.
constexpr DWORD FrameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// A control with enum value 3 gets id 103; Handle subtracts the same base to get the control back.
int IdOf(Control control) { return FirstControlId + static_cast<int>(control); }

// Tab moves the focus out of the multi-line text box, as in a dialog; Enter still breaks lines.
LRESULT CALLBACK TextProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == WM_GETDLGCODE) {
        // The edit control's own answer comes first and is trimmed only while a Tab key press is
        // pending, so arrows, Enter and characters still reach the box. lParam is null when the
        // dialog code asks in general, without a key.
        LRESULT code = DefSubclassProc(window, message, wParam, lParam);
        const MSG* pending = reinterpret_cast<const MSG*>(lParam);
        if (pending != nullptr && pending->message == WM_KEYDOWN && pending->wParam == VK_TAB)
            code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
        return code;
    }
    // A subclass has to be taken off before its window is gone; the procedure and the id together
    // name it, so both must match the ones given to SetWindowSubclass.
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, &TextProcedure, TextTabSubclass);
    return DefSubclassProc(window, message, wParam, lParam);
}

// The icon resource 1 at the size of the system metrics given, shared for the process's life.
HICON ProgramIcon(HINSTANCE instance, int width, int height) {
    return static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(1), IMAGE_ICON, GetSystemMetrics(width),
                                         GetSystemMetrics(height), LR_SHARED));
}

// The text box breaks lines at CR LF only.
std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR goes in only before a bare LF: "a\nb" becomes "a\r\nb", while "a\r\nb" passes
        // unchanged. The test at i == 0 keeps a leading LF from reading before the string.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

// Whether Ctrl+V in `message` goes to the window rather than to a text field, which pastes text.
bool IsWindowPaste(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != 'V' || GetKeyState(VK_CONTROL) >= 0) return false;
    char name[16] = {};
    GetClassNameA(message.hwnd, name, sizeof name);
    return lstrcmpiA(name, "Edit") != 0;
}

// The names of the files in a drop, in the ANSI code page.
std::vector<std::string> DroppedFiles(HDROP drop) {
    std::vector<std::string> files;
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::string name(DragQueryFileA(drop, i, nullptr, 0) + 1, '\0');
        name.resize(DragQueryFileA(drop, i, name.data(), static_cast<UINT>(name.size())));
        if (!name.empty()) files.push_back(name);
    }
    return files;
}

// The menu's items as a popup menu of the system's; a run of radio items makes one group.
HMENU PopupMenuOf(const std::vector<MenuItem>& items) {
    HMENU menu = CreatePopupMenu();
    for (const MenuItem& item : items) {
        const std::wstring caption = WideFromUtf8(item.Caption);
        UINT flags = item.Enabled ? MF_ENABLED : MF_GRAYED;
        UINT_PTR id = static_cast<UINT_PTR>(item.Id);
        switch (item.Type) {
            case MenuItem::Kind::Separator:
                flags = MF_SEPARATOR;
                break;
            case MenuItem::Kind::Submenu:
                flags |= MF_POPUP;
                id = reinterpret_cast<UINT_PTR>(PopupMenuOf(item.Items));
                break;
            case MenuItem::Kind::Check:
            case MenuItem::Kind::Radio:
                if (item.Checked) flags |= MF_CHECKED;
                break;
            case MenuItem::Kind::Command:
                break;
        }
        AppendMenuW(menu, flags | MF_STRING, id, caption.c_str());
        if (item.Type == MenuItem::Kind::Radio) {
            // A radio item shows a dot rather than a tick.
            MENUITEMINFOW info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_FTYPE;
            const UINT position = static_cast<UINT>(GetMenuItemCount(menu) - 1);
            GetMenuItemInfoW(menu, position, TRUE, &info);
            info.fType |= MFT_RADIOCHECK;
            SetMenuItemInfoW(menu, position, TRUE, &info);
        }
    }
    return menu;
}

}  // namespace

Win32View::Win32View(HINSTANCE instance, FileOpenDialog& dialog)
    : dialog_(dialog), trackMenu_([](HMENU menu, int x, int y, HWND owner) {
          return static_cast<UINT>(
              TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, x, y, owner, nullptr));
      }) {
    INITCOMMONCONTROLSEX common{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&common);
    PictureBox::Register(instance);
    WNDCLASSEXA c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = &Win32View::Procedure;
    c.hInstance = instance;
    c.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // The program's icon in the system's two sizes: the frame and taskbar's, and the title bar's.
    c.hIcon = ProgramIcon(instance, SM_CXICON, SM_CYICON);
    c.hIconSm = ProgramIcon(instance, SM_CXSMICON, SM_CYSMICON);
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    c.lpszClassName = MainClassName;
    RegisterClassExA(&c);

    HDC screen = GetDC(nullptr);
    dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (dpi_ <= 0) dpi_ = 96;

    // The client area at its design position; the frame goes around it.
    // Its size is the twips' own, not the difference of two rounded positions (a pixel less at 144 dpi).
    RECT frame{Pixels(DesignLeftTwips), Pixels(DesignTopTwips), Pixels(DesignLeftTwips) + Pixels(ClientWidthTwips),
               Pixels(DesignTopTwips) + Pixels(ClientHeightTwips)};
    AdjustWindowRectEx(&frame, FrameStyle, FALSE, 0);
    window_ = CreateWindowExA(WS_EX_CONTROLPARENT, MainClassName, WindowCaption, FrameStyle, frame.left, frame.top,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, this);
    CreateControls(instance);
    // A monitor of another density than the system's: laid out again at the monitor's.
    if (const int monitorDpi = WindowDpi(window_, dpi_); monitorDpi != dpi_) {
        GetWindowRect(window_, &frame);
        ChangeDpi(monitorDpi, frame);
    } else {
        SetFonts();
    }
    DragAcceptFiles(window_, TRUE);  // a file dropped anywhere on the window, its controls included
}

Win32View::~Win32View() {
    if (window_ != nullptr) {
        // With the pointer cleared first, the messages sent by DestroyWindow no longer enter an
        // object under destruction; Procedure answers them without it. The fonts go after the
        // window, whose controls use them.
        SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    if (font_ != nullptr) DeleteObject(font_);
    if (fixedFont_ != nullptr) DeleteObject(fixedFont_);
}

// An inch has 1440 twips, and MulDiv rounds to the nearest pixel: at 96 dpi 15 twips make one
// pixel, and at 120 dpi 100 twips give 8.33, so 8. A fraction of a twip is cut off before that.
int Win32View::Pixels(double twips) const { return MulDiv(static_cast<int>(twips), dpi_, 1440); }
int Win32View::Logical(int pixels) const { return MulDiv(pixels, 96, dpi_); }
// Undoes Logical only up to rounding: at 144 dpi 300 pixels become 200 and come back as 300, but
// 301 become 201 and come back as 302.
int Win32View::Physical(int logical) const { return MulDiv(logical, dpi_, 96); }

void Win32View::CreateControls(HINSTANCE instance) {
    // Created in tab order: the order of creation is the order Tab walks.
    for (const ControlPlace& place : Controls) {
        const char* windowClass = "BUTTON";
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        DWORD extended = 0;
        const char* text = place.Caption ? place.Caption : "";
        switch (place.Id) {
            case Control::chInv:
                style |= BS_AUTOCHECKBOX;
                break;
            case Control::Combo1:
                windowClass = "COMBOBOX";
                style |= CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL;
                text = Combo1StartText;
                break;
            case Control::Picture1:
                windowClass = PictureBox::ClassName;
                extended = WS_EX_CLIENTEDGE;
                break;
            case Control::Text1:
                windowClass = "EDIT";
                style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
                extended = WS_EX_CLIENTEDGE;
                break;
            case Control::lstResults:
                windowClass = "LISTBOX";
                style |= LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
                extended = WS_EX_CLIENTEDGE;
                break;
            default:
                style |= BS_PUSHBUTTON;
                break;
        }
        const RECT r = Bounds(place);
        controls_[static_cast<std::size_t>(place.Id)] =
            CreateWindowExA(extended, windowClass, text, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                            window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(place.Id))), instance, nullptr);
    }
    HWND text = ControlWindow(Control::Text1);
    SetWindowSubclass(text, &TextProcedure, TextTabSubclass, 0);
    SendMessageA(text, EM_SETLIMITTEXT, 0, 0);  // the largest the box can hold
}

RECT Win32View::Bounds(const ControlPlace& place) const {
    const double height = place.Twips.Height + (place.Id == Control::Combo1 ? DroppedListTwips : 0);
    return {Pixels(place.Twips.Left), Pixels(place.Twips.Top), Pixels(place.Twips.Left) + Pixels(place.Twips.Width),
            Pixels(place.Twips.Top) + Pixels(height)};
}

void Win32View::SetFonts() {
    HFONT font = MessageFont(false, dpi_), fixedFont = MessageFont(true, dpi_);
    for (const ControlPlace& place : Controls)
        SendMessageA(ControlWindow(place.Id), WM_SETFONT,
                     reinterpret_cast<WPARAM>(place.Id == Control::Text1 ? fixedFont : font), TRUE);
    if (font_ != nullptr) DeleteObject(font_);
    if (fixedFont_ != nullptr) DeleteObject(fixedFont_);
    font_ = font;
    fixedFont_ = fixedFont;
}

void Win32View::ChangeDpi(int dpi, const RECT& suggested) {
    dpi_ = dpi;
    FitFrame(window_, suggested, Pixels(ClientWidthTwips), Pixels(ClientHeightTwips));
    for (const ControlPlace& place : Controls) {
        const RECT r = Bounds(place);
        SetWindowPos(ControlWindow(place.Id), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetFonts();
}

LRESULT CALLBACK Win32View::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        auto* self = static_cast<Win32View*>(create->lpCreateParams);
        self->window_ = window;  // messages come before CreateWindowExA returns
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    // Some messages, such as WM_GETMINMAXINFO, arrive before WM_NCCREATE has stored the pointer,
    // and others after the destructor has cleared it. Both get the default handling, and
    // WM_DESTROY still ends the message loop.
    auto* view = reinterpret_cast<Win32View*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (view == nullptr) {
        if (message == WM_DESTROY) PostQuitMessage(0);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return view->Handle(message, wParam, lParam);
}

LRESULT Win32View::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (HIWORD(wParam) == BN_CLICKED && id >= FirstControlId &&
                id < FirstControlId + static_cast<int>(controls_.size())) {
                const auto control = static_cast<Control>(id - FirstControlId);
                if (control != Control::Combo1 && control != Control::Text1 && control != Control::lstResults &&
                    control != Control::Picture1 && events_.Clicked)
                    events_.Clicked(control);
            }
            return 0;
        }
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX: {
            // Text1 and lstResults take the scroll bar colour; the combo box keeps the system's.
            const auto control = reinterpret_cast<HWND>(lParam);
            if (control == ControlWindow(Control::Text1) || control == ControlWindow(Control::lstResults)) {
                auto dc = reinterpret_cast<HDC>(wParam);
                SetBkColor(dc, GetSysColor(COLOR_SCROLLBAR));
                SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
                return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
            }
            break;
        }
        case WM_ACTIVATE:
            // The focus comes back to the control that had it, as in a dialog, after the Open dialog
            // or another program had it.
            if (LOWORD(wParam) == WA_INACTIVE) {
                lastFocus_ = GetFocus();
            } else if (lastFocus_ != nullptr && IsChild(window_, lastFocus_)) {
                SetFocus(lastFocus_);
                return 0;
            }
            break;
        case WM_DPICHANGED:
            // Moved to a monitor of another density: the controls stand where their twips put them there.
            ChangeDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_DROPFILES: {
            const auto drop = reinterpret_cast<HDROP>(wParam);
            const std::vector<std::string> files = DroppedFiles(drop);
            DragFinish(drop);
            if (events_.Dropped) events_.Dropped(files);
            return 0;
        }
        case WM_CONTEXTMENU: {
            // A right click counts on the preview only; the keyboard's menu (Shift+F10, the Menu key),
            // which a control without a menu of its own passes up, opens at the preview's corner.
            HWND picture = ControlWindow(Control::Picture1);
            int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
            if (x == -1 && y == -1) {
                POINT corner{0, 0};
                ClientToScreen(picture, &corner);
                x = corner.x;
                y = corner.y;
            } else if (reinterpret_cast<HWND>(wParam) != picture) {
                break;
            }
            if (events_.ContextMenu) events_.ContextMenu(x, y);
            return 0;
        }
        case WM_PASTE:
            if (events_.Pasted) events_.Pasted();
            return 0;
        case WM_CLOSE:
            // Closing is never refused.
            if (events_.Closing) events_.Closing();
            DestroyWindow(window_);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            window_ = nullptr;
            break;
        default:
            break;
    }
    return DefWindowProcA(window_, message, wParam, lParam);
}

int Win32View::RunMessageLoop(HWND window) {
    MSG message;
    BOOL got;
    while ((got = GetMessageA(&message, nullptr, 0, 0)) != 0) {
        if (got == -1) return 1;
        if (IsWindow(window) && IsWindowPaste(message) && (message.hwnd == window || IsChild(window, message.hwnd))) {
            SendMessageA(window, WM_PASTE, 0, 0);
            continue;
        }
        if (IsWindow(window) && IsDialogMessageA(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

void Win32View::SetEnabled(Control control, bool enabled) {
    EnableWindow(ControlWindow(control), enabled ? TRUE : FALSE);
}

bool Win32View::InverseChecked() const {
    return SendMessageA(ControlWindow(Control::chInv), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32View::ShowText(const std::string& text) {
    SetWindowTextA(ControlWindow(Control::Text1), WithCrLf(text).c_str());
}

void Win32View::ShowPreview(const image::Preview& preview) {
    PictureBox::Show(ControlWindow(Control::Picture1), preview);
}

std::optional<std::string> Win32View::ShowOpen(const std::vector<FileFilter>& filters, int filterIndex) {
    return dialog_.Show(window_, filters, filterIndex);
}

std::optional<image::PixelPicture> Win32View::ClipboardPicture() {
    // The system gives a bitmap for a DIB on the clipboard and the other way round; GDI turns
    // either into 32-bit rows.
    if (!IsClipboardFormatAvailable(CF_DIB) && !IsClipboardFormatAvailable(CF_BITMAP)) return std::nullopt;
    if (!OpenClipboard(window_)) return std::nullopt;
    std::optional<image::PixelPicture> picture;
    const auto bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    BITMAP size{};
    if (bitmap != nullptr && GetObjectA(bitmap, sizeof size, &size) != 0 && size.bmWidth > 0 && size.bmHeight > 0) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = size.bmWidth;
        info.bmiHeader.biHeight = -size.bmHeight;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size.bmWidth) *
                                         static_cast<std::size_t>(size.bmHeight) * 4);
        HDC screen = GetDC(nullptr);
        const int rows =
            GetDIBits(screen, bitmap, 0, static_cast<UINT>(size.bmHeight), pixels.data(), &info, DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
        if (rows == size.bmHeight) {
            // Blue, green, red and a byte GDI leaves unset: red, green, blue and opaque.
            for (std::size_t i = 0; i < pixels.size(); i += 4) {
                std::swap(pixels[i], pixels[i + 2]);
                pixels[i + 3] = 255;
            }
            picture.emplace(size.bmWidth, size.bmHeight, std::move(pixels));
        }
    }
    CloseClipboard();
    return picture;
}

std::optional<int> Win32View::ShowMenu(const std::vector<MenuItem>& items, int x, int y) {
    HMENU menu = PopupMenuOf(items);
    const UINT chosen = trackMenu_(menu, x, y, window_);
    DestroyMenu(menu);
    if (chosen == 0) return std::nullopt;
    return static_cast<int>(chosen);
}

std::optional<int> Win32View::AskNumber(const std::string& title, const std::string& prompt, int value, int low,
                                        int high) {
    return AskForNumber(window_, title, prompt, value, low, high, font_);
}

void Win32View::AddSlotItem(const std::string& text) {
    // The combo box has no sorting style, so items keep the order in which they were added and
    // their indexes follow it.
    SendMessageA(ControlWindow(Control::Combo1), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::string Win32View::SlotText() const {
    HWND combo = ControlWindow(Control::Combo1);
    // The extra character holds the terminating zero. The reported length may exceed the real one,
    // so the count that GetWindowTextA returns sets the final size.
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(combo)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(combo, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Compares the selected item's text with the edit field, exactly and with case: if item 2 reads
// "A" and the field reads "AB", the result is -1.
int Win32View::SlotListIndex() const {
    HWND combo = ControlWindow(Control::Combo1);
    const auto index = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    if (index < 0) return -1;
    // A text typed over the selection stands in the field: no item is selected then.
    const auto length = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return -1;
    std::string item(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item.data()));
    item.resize(static_cast<std::size_t>(length));
    return item == SlotText() ? index : -1;
}

void Win32View::SetSlotListIndex(int index) {
    HWND combo = ControlWindow(Control::Combo1);
    // An index out of range leaves the selection alone; passed on, -1 would clear both the
    // selection and the edit field.
    if (index < 0 || index >= static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0))) return;
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void Win32View::AddLogLine(const std::string& text) {
    SendMessageA(ControlWindow(Control::lstResults), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void Win32View::RemoveLogLine(int index) {
    // The lines after the deleted one move up, so their indexes drop by one.
    SendMessageA(ControlWindow(Control::lstResults), LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void Win32View::SelectLogLine(int index) {
    // Selecting a line scrolls it into view.
    SendMessageA(ControlWindow(Control::lstResults), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

PixelRect Win32View::FrameRect() const {
    RECT r{};
    GetWindowRect(window_, &r);
    // Position and size are rounded separately, so left plus width can differ by a pixel from the
    // scaled right edge.
    return {Logical(r.left), Logical(r.top), Logical(r.right - r.left), Logical(r.bottom - r.top)};
}

PixelRect Win32View::ClientRect() const {
    RECT r{};
    // A client rectangle starts at 0,0, so its right and bottom are the width and height; the
    // place on the screen comes from ClientToScreen.
    GetClientRect(window_, &r);
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    return {Logical(origin.x), Logical(origin.y), Logical(r.right), Logical(r.bottom)};
}

void Win32View::MoveFrameTo(int left, int top) {
    // The flags make the call ignore the zero size and the null window, and leave the activation
    // as it is.
    SetWindowPos(window_, nullptr, Physical(left), Physical(top), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::vector<PixelRect> Win32View::ScreenAreas() const {
    std::vector<RECT> work;  // the primary screen first
    EnumDisplayMonitors(nullptr, nullptr, &Win32View::CollectWorkArea, reinterpret_cast<LPARAM>(&work));
    std::vector<PixelRect> areas;
    for (const RECT& w : work)
        areas.push_back({Logical(w.left), Logical(w.top), Logical(w.right - w.left), Logical(w.bottom - w.top)});
    return areas;
}

BOOL CALLBACK Win32View::CollectWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto* work = reinterpret_cast<std::vector<RECT>*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info)) return TRUE;
    if (info.dwFlags & MONITORINFOF_PRIMARY)
        work->insert(work->begin(), info.rcWork);
    else
        work->push_back(info.rcWork);
    return TRUE;
}

void Win32View::Show() {
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    // The first entry of Controls is also the first created, so the focus starts at the head of
    // the tab order.
    SetFocus(ControlWindow(Controls[0].Id));
}

}  // namespace qelt::app::win32
