/*
 * Turns a Windows error code into message text without trailing line ends or spaces, or into its
 * number.
 */
#include "support/windows/SystemText.h"

#include <windows.h>

namespace qelt::support::windows {

std::string SystemText(unsigned long code) {
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = length ? std::string(text, length) : "error " + std::to_string(code);
    // FormatMessageA allocated this buffer, so it is freed here, once copied; it stays null if the
    // lookup failed.
    LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
        result.pop_back();
    return result;
}

}  // namespace qelt::support::windows
