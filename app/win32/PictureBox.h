// Picture1 of the native window: a sunken box that paints the preview raster.
#pragma once

#include "image/preview/Preview.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace qelt::app::win32 {

class PictureBox {
public:
    static constexpr const char* ClassName = "QeltPictureBox";
    static void Register(HINSTANCE instance);

    // Keeps a copy of the raster and repaints from it.
    static void Show(HWND box, const image::Preview& preview);

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void Paint(HWND window, HDC dc);
};

}  // namespace qelt::app::win32
