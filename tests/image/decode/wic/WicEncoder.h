// Picture files written by the system's own encoders, for the decoder's tests.
#pragma once

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qelt::image::testing {

// A BGRA picture in memory.
struct BgraPicture {
    UINT Width = 0, Height = 0;
    std::vector<BYTE> Pixels;  // Width * 4 bytes a row, from the top
    // The rectangle covers x0 to x0 + w - 1 and y0 to y0 + h - 1 and must lie inside the picture,
    // since the index into Pixels is not checked. Colours are passed blue, green, red, so pure red
    // is 0, 0, 255.
    void Fill(UINT x0, UINT y0, UINT w, UINT h, BYTE b, BYTE g, BYTE r, BYTE a = 255) {
        for (UINT y = y0; y < y0 + h; ++y)
            for (UINT x = x0; x < x0 + w; ++x) {
                // In a picture 32 wide, pixel (24, 8) starts at byte (8 * 32 + 24) * 4 = 1120.
                BYTE* p = &Pixels[(static_cast<std::size_t>(y) * Width + x) * 4];
                p[0] = b, p[1] = g, p[2] = r, p[3] = a;
            }
    }
};

inline BgraPicture White(UINT width, UINT height) {
    BgraPicture picture{width, height, std::vector<BYTE>(static_cast<std::size_t>(width) * height * 4, 255)};
    return picture;
}

// The file bytes of `frames` in `container` (one frame unless the format holds more); empty on failure.
inline std::string Encode(const std::vector<BgraPicture>& frames, const GUID& container) {
    using Microsoft::WRL::ComPtr;
    // COM must already be initialised on the calling thread, or creating the factory fails and the
    // result is empty.
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
        return {};
    ComPtr<IStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    // TRUE ties the memory block to the stream: the last release of the stream frees it, so the
    // bytes have to be copied out before this function returns.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) ||
        FAILED(factory->CreateEncoder(container, nullptr, &encoder)) ||
        FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)))
        return {};
    for (const BgraPicture& picture : frames) {
        ComPtr<IWICBitmapFrameEncode> frame;
        ComPtr<IPropertyBag2> options;
        ComPtr<IWICBitmap> bitmap;
        if (FAILED(encoder->CreateNewFrame(&frame, &options)) || FAILED(frame->Initialize(options.Get())) ||
            FAILED(frame->SetSize(picture.Width, picture.Height)) ||
            FAILED(factory->CreateBitmapFromMemory(picture.Width, picture.Height, GUID_WICPixelFormat32bppBGRA,
                                                   picture.Width * 4, static_cast<UINT>(picture.Pixels.size()),
                                                   const_cast<BYTE*>(picture.Pixels.data()), &bitmap)))
            return {};
        // SetPixelFormat may replace this with the nearest format the encoder supports, JPEG
        // having no alpha for instance; WriteSource then converts the bitmap to it.
        WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
        if (FAILED(frame->SetPixelFormat(&format)) || FAILED(frame->WriteSource(bitmap.Get(), nullptr)) ||
            FAILED(frame->Commit()))
            return {};
    }
    if (FAILED(encoder->Commit())) return {};
    HGLOBAL memory = nullptr;
    if (FAILED(GetHGlobalFromStream(stream.Get(), &memory))) return {};
    STATSTG stat{};
    // The memory block can be larger than what was written to it, so the length is taken from the
    // stream.
    stream->Stat(&stat, STATFLAG_NONAME);
    const char* bytes = static_cast<const char*>(GlobalLock(memory));
    std::string file(bytes, static_cast<std::size_t>(stat.cbSize.QuadPart));
    GlobalUnlock(memory);
    return file;
}

// An icon file holding one PNG-compressed image, as icons have held since Windows Vista.
inline std::string IconAround(const std::string& png, int width, int height) {
    const auto le16 = [](unsigned v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}; };
    const auto le32 = [&](unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); };
    // A 6-byte header and one 16-byte entry put the PNG at offset 22. The entry has one byte for
    // each side, so 256 is stored as 0, which the format reads as 256.
    return le16(0) + le16(1) + le16(1) + char(width & 0xFF) + char(height & 0xFF) + '\0' + '\0' + le16(1) + le16(32) +
           le32(static_cast<unsigned>(png.size())) + le32(22) + png;
}

}  // namespace qelt::image::testing
