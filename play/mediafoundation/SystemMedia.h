// Media Foundation as this Windows has it: loaded when a video is opened, since Windows N editions
// (and a Wine without it) lack its DLLs, and a program that imported them would not start at all.
#pragma once

#include <windows.h>

#include <mfidl.h>
#include <mfreadwrite.h>

#include <string>

namespace qelt::play::mediafoundation {

struct SystemMedia {
    HRESULT(WINAPI* CreateAttributes)(IMFAttributes** attributes, UINT32 size) = nullptr;
    HRESULT(WINAPI* CreateMediaType)(IMFMediaType** type) = nullptr;
    HRESULT(WINAPI* CreateSourceReaderFromURL)
    (LPCWSTR url, IMFAttributes* attributes, IMFSourceReader** reader) = nullptr;
    // A layout's stride where its type gives none: negative for RGB, whose rows then come bottom first.
    HRESULT(WINAPI* GetStrideForBitmapInfoHeader)(DWORD format, DWORD width, LONG* stride) = nullptr;
};

// Media Foundation loaded and started once for the process; null with `error` saying what to
// install when the system has none.
const SystemMedia* StartedMedia(std::string& error);

// Media Foundation's reason for `result` in words: its own text where the system has one.
std::string MediaReason(HRESULT result);

}  // namespace qelt::play::mediafoundation
