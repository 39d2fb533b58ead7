/*
 * Asks for a whole number in a modal dialog whose template is put together in memory. AskForNumber
 * packs the texts, range and font into an Asked and passes its address to the dialog. Procedure
 * keeps that pointer with the dialog, fills the controls from it and checks the entry on OK. The
 * answer travels back as the dialog's result, shifted to leave room for cancel and failure.
 */
#include "app/win32/NumberDialog.h"

#include "app/win32/WideText.h"

#include <vector>

namespace qelt::app::win32 {

namespace {

constexpr int PromptId = 100;
constexpr int NumberId = 101;

struct Asked {
    std::wstring Title, Prompt;
    int Value, Low, High;
    HFONT Font;
};

// A dialog template in memory: the dialog, then each control, every part aligned as the system reads it.
class Template {
public:
    Template(const wchar_t* title, short width, short height) {
        Align(4);
        // Without DS_SETFONT the system expects no font size or name after the title; adding that
        // style means adding them too.
        Put(DWORD{DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU});
        Put(DWORD{0});
        // An index and not a pointer, since later push_backs may move the words.
        countAt_ = words_.size();
        Put(WORD{0});  // controls, counted as they come
        Put(short{0}), Put(short{0}), Put(width), Put(height);
        Put(WORD{0}), Put(WORD{0});  // no menu, the default class
        Text(title);
    }
    void Control(WORD classAtom, DWORD style, short x, short y, short width, short height, WORD id,
                 const wchar_t* text) {
        // An item must start on a DWORD boundary. With a three-letter title the header is 11 + 4 =
        // 15 words, 30 bytes, so one zero word goes in first.
        Align(4);
        Put(DWORD{style | WS_CHILD | WS_VISIBLE});
        Put(DWORD{0});
        Put(x), Put(y), Put(width), Put(height);
        Put(id);
        // 0xFFFF says that an atom follows in place of a class name.
        Put(WORD{0xFFFF}), Put(classAtom);
        Text(text);
        Put(WORD{0});  // no creation data
        ++words_[countAt_];
    }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void Put(WORD w) { words_.push_back(w); }
    void Put(short s) { words_.push_back(static_cast<WORD>(s)); }
    void Put(DWORD d) {
        words_.push_back(LOWORD(d));
        words_.push_back(HIWORD(d));
    }
    void Text(const wchar_t* text) {
        for (; *text != L'\0'; ++text) words_.push_back(static_cast<WORD>(*text));
        words_.push_back(0);
    }
    void Align(std::size_t bytes) {
        while (words_.size() * sizeof(WORD) % bytes != 0) words_.push_back(0);
    }
    std::vector<WORD> words_;
    std::size_t countAt_ = 0;
};

INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages that come before WM_INITDIALOG, so code that runs for those must not use
    // it.
    auto* asked = reinterpret_cast<Asked*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG: {
            asked = reinterpret_cast<Asked*>(lParam);
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            SetWindowTextW(dialog, asked->Title.c_str());
            SetDlgItemTextW(dialog, PromptId, asked->Prompt.c_str());
            SetDlgItemInt(dialog, NumberId, static_cast<UINT>(asked->Value), asked->Low < 0);
            if (asked->Font != nullptr)
                for (int id : {PromptId, NumberId, IDOK, IDCANCEL})
                    SendDlgItemMessageW(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(asked->Font), FALSE);
            SendDlgItemMessageW(dialog, NumberId, EM_SETSEL, 0, -1);
            SetFocus(GetDlgItem(dialog, NumberId));
            return FALSE;  // the focus is set
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                BOOL read = FALSE;
                const auto number = static_cast<int>(GetDlgItemInt(dialog, NumberId, &read, asked->Low < 0));
                // An empty or overflowing field leaves `read` false. With Low at 0, 4000000000 is
                // read as unsigned, turns into -294967296 in the int and fails the lower bound.
                if (!read || number < asked->Low || number > asked->High) {
                    // Not a number of the range: the field waits for another.
                    MessageBeep(MB_ICONWARNING);
                    SendDlgItemMessageW(dialog, NumberId, EM_SETSEL, 0, -1);
                    SetFocus(GetDlgItem(dialog, NumberId));
                    return TRUE;
                }
                // Shifted so that an accepted number gives at least 1 and stays apart from
                // cancel's 0: with Low 5, the number 9 ends the dialog with 5, and AskForNumber
                // gets back 5 - 1 + 5 = 9.
                EndDialog(dialog, static_cast<INT_PTR>(number - asked->Low) + 1);
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, 0);
                return TRUE;
            }
            break;
        default:
            break;
    }
    return FALSE;
}

}  // namespace

std::optional<int> AskForNumber(HWND owner, const std::string& title, const std::string& prompt, int value, int low,
                                int high, HFONT font) {
    Asked asked{WideFromUtf8(title), WideFromUtf8(prompt), value, low, high, font};
    // Dialog units; the atoms are the system's classes: 0x80 button, 0x81 edit, 0x82 static.
    Template made(asked.Title.c_str(), 200, 66);
    made.Control(0x82, SS_LEFT, 7, 7, 186, 18, PromptId, L"");
    made.Control(0x81, ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 27, 50, 13, NumberId, L"");
    made.Control(0x80, BS_DEFPUSHBUTTON | WS_TABSTOP, 89, 46, 50, 14, IDOK, L"OK");
    made.Control(0x80, BS_PUSHBUTTON | WS_TABSTOP, 143, 46, 50, 14, IDCANCEL, L"Cancel");
    // Returns only once the dialog is closed, so `asked` and `made` can live on the stack.
    const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), made.Get(), owner, &Procedure,
                                                   reinterpret_cast<LPARAM>(&asked));
    // 0 is cancel and -1 a dialog that could not be made; both give no number.
    if (result <= 0) return std::nullopt;
    return static_cast<int>(result - 1) + low;
}

}  // namespace qelt::app::win32
