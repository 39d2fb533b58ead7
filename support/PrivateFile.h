// A file of this process's own for bytes that readers must open by name, and standard input read as bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace qelt::support {

// Only this user may read it, and it is gone when the process ends, however it ends: on Linux it
// never has a name in any folder (readers open it through /proc/self/fd); elsewhere its name is
// removed at the end and on SIGINT, SIGTERM, SIGHUP and SIGPIPE (on Windows, at the end and on Ctrl+C).
class PrivateFile {
public:
    virtual ~PrivateFile() = default;
    // Appends `count` bytes; false with the system's reason in `error`.
    virtual bool Append(const void* bytes, std::size_t count, std::string& error) = 0;
    // Writing is done: readers may open it now. False with the system's reason in `error`.
    virtual bool Finish(std::string& error) = 0;
    // The name that opens it, valid while this object lives.
    virtual const std::string& Name() const = 0;
};

// Null with the system's reason in `error` when no such file can be made in the temporary folder.
std::unique_ptr<PrivateFile> MakePrivateFile(std::string& error);

// Up to `size` bytes of standard input as they are (no text conversion), fewer only at its end or
// on an error; `failed` tells the two apart.
std::size_t ReadStandardInput(void* into, std::size_t size, bool& failed);

}  // namespace qelt::support
