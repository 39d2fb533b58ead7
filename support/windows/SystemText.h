// The system's own text for a Windows error code, for the Windows parts' messages to the user.
#pragma once

#include <string>

namespace qelt::support::windows {

// FormatMessageA's text for `code` without its line end ("The system cannot find the file
// specified."); "error N" when the system has none.
std::string SystemText(unsigned long code);

}  // namespace qelt::support::windows
