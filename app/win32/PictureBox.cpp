#include "app/win32/PictureBox.h"

#include <memory>

namespace qelt::app::win32 {

namespace {

// The raster as a top-down 32-bit DIB, one per box.
struct Raster {
    std::vector<std::uint32_t> Pixels;  // 0x00RRGGBB, as GDI reads 32-bit pixels
    image::Colour Back = image::Preview::DefaultBackColor;
};

Raster* RasterOf(HWND window) { return reinterpret_cast<Raster*>(GetWindowLongPtrA(window, 0)); }

}  // namespace

void PictureBox::Register(HINSTANCE instance) {
    WNDCLASSEXA c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = &PictureBox::Procedure;
    c.cbWndExtra = sizeof(Raster*);
    c.hInstance = instance;
    c.hCursor = LoadCursor(nullptr, IDC_ARROW);
    c.lpszClassName = ClassName;
    RegisterClassExA(&c);
}

void PictureBox::Show(HWND box, const image::Preview& preview) {
    Raster* raster = RasterOf(box);
    if (raster == nullptr) return;
    raster->Back = preview.BackColor();
    const std::vector<image::Colour>& pixels = preview.Pixels();
    raster->Pixels.resize(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const image::Colour c = pixels[i];  // red + 256 green + 65536 blue
        raster->Pixels[i] = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }
    InvalidateRect(box, nullptr, FALSE);
}

void PictureBox::Paint(HWND window, HDC dc) {
    RECT inner;
    GetClientRect(window, &inner);
    const Raster* raster = RasterOf(window);
    if (raster != nullptr &&
        raster->Pixels.size() == static_cast<std::size_t>(image::Preview::PixelWidth) * image::Preview::PixelHeight) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = image::Preview::PixelWidth;
        info.bmiHeader.biHeight = -image::Preview::PixelHeight;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // At 96 dots per inch the inner area is the raster's size; at other densities it is stretched.
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchDIBits(dc, 0, 0, inner.right, inner.bottom, 0, 0, image::Preview::PixelWidth,
                      image::Preview::PixelHeight, raster->Pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    } else {
        HBRUSH back = CreateSolidBrush(raster ? raster->Back : image::Preview::DefaultBackColor);
        FillRect(dc, &inner, back);
        DeleteObject(back);
    }
}

LRESULT CALLBACK PictureBox::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(new Raster));
            break;
        case WM_NCDESTROY:
            delete RasterOf(window);
            SetWindowLongPtrA(window, 0, 0);
            break;
        case WM_ERASEBKGND:
            return 1;  // the paint covers every pixel
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            Paint(window, dc);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_PRINTCLIENT:  // drawing into a caller's device context: printing, screenshots
            Paint(window, reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(window);  // a picture box takes the focus when clicked, as in the tab order
            return 0;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace qelt::app::win32
