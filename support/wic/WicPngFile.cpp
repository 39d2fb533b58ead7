#include "support/png/PngFile.h"

#include "support/windows/SystemText.h"

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

namespace qelt::support {

namespace {

using Microsoft::WRL::ComPtr;

// COM for the encoding; a thread that has it in another mode already is served as it is.
class ComForEncoding {
public:
    ComForEncoding() {
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        owned_ = SUCCEEDED(hr);
        ready_ = owned_ || hr == RPC_E_CHANGED_MODE;
    }
    ~ComForEncoding() {
        if (owned_) CoUninitialize();
    }
    ComForEncoding(const ComForEncoding&) = delete;
    ComForEncoding& operator=(const ComForEncoding&) = delete;
    bool Ready() const { return ready_; }

private:
    bool ready_ = false;
    bool owned_ = false;
};

// The step that failed and the system's text for its result.
std::string Failed(const char* step, HRESULT hr) {
    return std::string("the Windows Imaging Component could not ") + step + ": " +
           windows::SystemText(static_cast<unsigned long>(hr));
}

// The encoder's frame: one 8-bit grey frame holding every row of `picture`.
HRESULT WriteFrame(IWICBitmapEncoder& encoder, const GreyPicture& picture, const char*& step) {
    ComPtr<IWICBitmapFrameEncode> frame;
    step = "start a frame";
    HRESULT hr = encoder.CreateNewFrame(&frame, nullptr);
    if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
    if (FAILED(hr)) return hr;
    step = "size the frame";
    hr = frame->SetSize(static_cast<UINT>(picture.Width), static_cast<UINT>(picture.Height));
    WICPixelFormatGUID format = GUID_WICPixelFormat8bppGray;
    if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
    // The encoder may offer a format of its own instead; rows in any other layout would be misread.
    if (SUCCEEDED(hr) && format != GUID_WICPixelFormat8bppGray) hr = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    if (FAILED(hr)) return hr;
    step = "write the rows";
    const UINT stride = static_cast<UINT>(picture.Width);
    hr = frame->WritePixels(static_cast<UINT>(picture.Height), stride, static_cast<UINT>(picture.Pixels.size()),
                            const_cast<BYTE*>(picture.Pixels.data()));
    if (FAILED(hr)) return hr;
    step = "finish the frame";
    return frame->Commit();
}

// What the memory stream holds from its start.
std::string StreamBytes(IStream& stream, HRESULT& hr) {
    STATSTG stat{};
    hr = stream.Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) return {};
    HGLOBAL memory = nullptr;
    hr = GetHGlobalFromStream(&stream, &memory);
    if (FAILED(hr)) return {};
    const void* bytes = GlobalLock(memory);
    if (bytes == nullptr) {
        hr = HRESULT_FROM_WIN32(GetLastError());
        return {};
    }
    std::string result(static_cast<const char*>(bytes), static_cast<std::size_t>(stat.cbSize.QuadPart));
    GlobalUnlock(memory);
    return result;
}

}  // namespace

std::string EncodePng(const GreyPicture& picture, std::string& error) {
    ComForEncoding com;
    if (!com.Ready()) {
        error = "the Windows Imaging Component could not start";
        return {};
    }
    ComPtr<IWICImagingFactory> factory;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory));
    if (FAILED(hr)) {
        error = Failed("start", hr);
        return {};
    }
    // The file is made in memory: the caller writes it whole or not at all, as with every format.
    ComPtr<IStream> stream;
    hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    ComPtr<IWICBitmapEncoder> encoder;
    const char* step = "start the PNG encoder";
    if (SUCCEEDED(hr)) hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr)) hr = WriteFrame(*encoder.Get(), picture, step);
    if (SUCCEEDED(hr)) {
        step = "finish the PNG file";
        hr = encoder->Commit();
    }
    std::string bytes;
    if (SUCCEEDED(hr)) {
        step = "read back the PNG file";
        bytes = StreamBytes(*stream.Get(), hr);
    }
    if (FAILED(hr)) {
        error = Failed(step, hr);
        return {};
    }
    error.clear();
    return bytes;
}

}  // namespace qelt::support
