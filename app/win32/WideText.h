// UTF-8 text, as the window's behaviour gives captions, in the UTF-16 that the system's W calls take.
#pragma once

#include <windows.h>

#include <string>

namespace qelt::app::win32 {

inline std::wstring WideFromUtf8(const std::string& text) {
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

}  // namespace qelt::app::win32
