#include "app/win32/ScreenDensity.h"

namespace qelt::app::win32 {

int WindowDpi(HWND window, int fallback) {
    // Looked up at run time: the programs run on Windows 7, whose user32 lacks the call.
    using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
    static const auto DpiForWindow = reinterpret_cast<GetDpiForWindowCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    const UINT dpi = DpiForWindow != nullptr ? DpiForWindow(window) : 0;
    return dpi > 0 ? static_cast<int>(dpi) : fallback;
}

HFONT MessageFont(bool fixedPitch, int dpi) {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return nullptr;
    LOGFONTA font = metrics.lfMessageFont;
    // The metrics are the system DPI's; the font's height follows the window's monitor.
    HDC screen = GetDC(nullptr);
    const int systemDpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (systemDpi > 0) font.lfHeight = MulDiv(font.lfHeight, dpi, systemDpi);
    if (fixedPitch) {
        font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        lstrcpynA(font.lfFaceName, "Consolas", LF_FACESIZE);
    }
    return CreateFontIndirectA(&font);
}

void FitFrame(HWND window, const RECT& suggested, int width, int height) {
    SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // The suggestion scales the whole frame; the borders and the caption need not scale alike.
    RECT frame{}, client{};
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + width - client.right,
                 frame.bottom - frame.top + height - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace qelt::app::win32
