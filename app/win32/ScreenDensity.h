// The window's density when each monitor has its own: the window's DPI, fonts and frame at a new one.
#pragma once

#include <windows.h>

namespace qelt::app::win32 {

// The DPI of the monitor `window` is on, as the system tells a per-monitor aware program;
// `fallback` (the system's DPI) on Windows older than 10, which has no such call.
int WindowDpi(HWND window, int fallback);

// The system's message font (Segoe UI on current Windows) at `dpi`; a fixed-pitch one of the same
// height for the hex digits.
HFONT MessageFont(bool fixedPitch, int dpi);

// Moves `window` to the frame the system suggested for a new DPI and corrects its size so that
// the client area is exactly `width` x `height` pixels.
void FitFrame(HWND window, const RECT& suggested, int width, int height);

}  // namespace qelt::app::win32
