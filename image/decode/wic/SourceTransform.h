// IWICBitmapSourceTransform, WIC's decode at a reduced size, which mingw-w64's wincodec.h leaves out.
#pragma once

#include <wincodec.h>

namespace qelt::image::wic {

// {3B16811B-6A43-4EC9-B713-3D5A0C13B940}, the interface's documented identifier.
constexpr IID IID_SourceTransform = {0x3b16811b, 0x6a43, 0x4ec9, {0xb7, 0x13, 0x3d, 0x5a, 0x0c, 0x13, 0xb9, 0x40}};

// The documented methods, in their documented order after IUnknown's.
struct SourceTransform : public IUnknown {
    // Copies `rect` (in the scaled picture's coordinates) of the picture scaled to width x height,
    // which must be a size GetClosestSize gave.
    virtual HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT width, UINT height,
                                                 WICPixelFormatGUID* format, WICBitmapTransformOptions transform,
                                                 UINT stride, UINT bufferSize, BYTE* buffer) = 0;
    // Turns the requested size into the nearest the decoder can give.
    virtual HRESULT STDMETHODCALLTYPE GetClosestSize(UINT* width, UINT* height) = 0;
    // Turns the requested pixel format into the nearest the decoder can give.
    virtual HRESULT STDMETHODCALLTYPE GetClosestPixelFormat(WICPixelFormatGUID* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE DoesSupportTransform(WICBitmapTransformOptions transform, BOOL* supported) = 0;
};

}  // namespace qelt::image::wic
