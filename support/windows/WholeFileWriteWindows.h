// The Windows whole-file write with its flush to the disk open to the tests.
#pragma once

#include "support/WholeFileWrite.h"

#include <windows.h>

#include <functional>

namespace qelt::support::windows {

// Brings the new file's bytes to the disk before they take the name; a failure fails the write and
// keeps the old file. Returns 0 or the system's error code.
using Flush = std::function<DWORD(HANDLE file)>;
DWORD FlushToDisk(HANDLE file);  // FlushFileBuffers

WriteResult WriteWholeFile(const std::string& path, std::string_view bytes, const Flush& flush = FlushToDisk,
                           FolderRefusal refused = FolderRefusal::Fail);

}  // namespace qelt::support::windows
