// The current directory and plain-file test in the narrow path form the system's file calls take.
#pragma once

#include <string>

namespace qelt::support {

// The process's current directory as the system reports it to programs that use narrow paths (on
// Windows in the ANSI code page, as GetCurrentDirectoryA gives it); empty when it cannot be read.
std::string CurrentDirectoryText();

// Whether `path`, in that same form, names a plain file (following links): not a folder, device
// or FIFO, which would block or never end when read.
bool IsPlainFile(const std::string& path);

}  // namespace qelt::support
