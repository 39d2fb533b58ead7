// Writing a file's whole content so that it is never left half written, and what the name stands for is kept.
#pragma once

#include <string>
#include <string_view>

namespace qelt::support {

struct WriteResult {
    int Code = 0;        // 0 when written; else the system's error number
    std::string Reason;  // the system's text for Code ("Permission denied"); empty when written
    explicit operator bool() const { return Code == 0; }
};

// What to do when the folder refuses the temporary file (no write permission on it) but the file
// itself may be written: fail with the system's reason, or write the file in place, as a shell's
// redirection does, losing only the promise that a failure leaves the old bytes.
enum class FolderRefusal { Fail, WriteInPlace };

// Makes `bytes` the whole content of the file `path` names.
// - A regular file (also one reached through symbolic links) is replaced at once: the new content
//   goes to a temporary file beside it, is flushed to the disk and then renamed over the old one,
//   which keeps its mode and, where this process may keep it, its owner. Readers see the old bytes
//   or the new, and a failure leaves the old file as it was.
// - A missing file is created the same way (through a dangling link, where that link points).
// - Anything else (a device such as /dev/null, a FIFO, a socket) is written directly and never
//   replaced; a FIFO that no process reads fails at once instead of waiting. /dev/stdout, /dev/fd/N
//   and the like are written through this process's descriptor, whatever it is open on.
// - A file this user may not write is not replaced either: the write fails with the system's reason.
// - A file this user may write in a folder that refuses a new file is written as `refused` says.
// No temporary file is left after a failure; one left by a killed run has a hidden name that says
// it is temporary, and readers of the real name never see it.
WriteResult WriteWholeFile(const std::string& path, std::string_view bytes,
                           FolderRefusal refused = FolderRefusal::Fail);

}  // namespace qelt::support
