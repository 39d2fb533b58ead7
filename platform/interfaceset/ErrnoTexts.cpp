#include "platform/interfaceset/ErrorText.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace qelt::platform {

namespace {

// glibc's wording of the errno codes the simulated backends store. A C library that words them
// otherwise (Windows') would make the same scripted run log differently on each system.
std::string_view ErrnoDescription(std::uint32_t code) {
    switch (code) {
        case 0:
            return "Success";
        case EPERM:
            return "Operation not permitted";
        case ENOENT:
            return "No such file or directory";
        case EIO:
            return "Input/output error";
        case EBADF:
            return "Bad file descriptor";
        case ENOMEM:
            return "Cannot allocate memory";
        case EACCES:
            return "Permission denied";
        case EBUSY:
            return "Device or resource busy";
        case ENODEV:
            return "No such device";
        case EISDIR:
            return "Is a directory";
        case EINVAL:
            return "Invalid argument";
        case EPIPE:
            return "Broken pipe";
        case ENODATA:
            return "No data available";
        case ENOBUFS:
            return "No buffer space available";
        default:
            return {};
    }
}

}  // namespace

std::uint32_t FormatSystemMessage(std::uint32_t messageId, char* buffer, std::uint32_t size) {
    if (buffer == nullptr || size == 0) return 0;
    const std::string_view text = ErrnoDescription(messageId);
    if (text.empty()) {
        buffer[0] = '\0';
        return 0;
    }
    std::size_t n = 0;
    for (const std::string_view part : {text, std::string_view("\r\n")})
        for (const char c : part)
            if (n < size - 1) buffer[n++] = c;
    buffer[n] = '\0';
    return static_cast<std::uint32_t>(n);
}

}  // namespace qelt::platform
