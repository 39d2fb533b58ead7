// A small modal dialog of the native window that asks for one whole number in a range.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace qelt::app::win32 {

// `prompt` above a number field that starts at `value`, with OK and Cancel; OK takes only a number
// from `low` to `high`. Texts are UTF-8. nullopt when cancelled.
std::optional<int> AskForNumber(HWND owner, const std::string& title, const std::string& prompt, int value, int low,
                                int high, HFONT font);

}  // namespace qelt::app::win32
