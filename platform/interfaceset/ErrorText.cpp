#include "platform/interfaceset/ErrorText.h"

#include <cstring>
#include <string>

namespace qelt::platform {

std::uint32_t FormatSystemMessage(std::uint32_t messageId, char* buffer, std::uint32_t size) {
    if (buffer == nullptr || size == 0) return 0;
    // The English description, independent of the locale; null for a code the system has no text for.
    const char* text = messageId > 0x7FFFFFFFu ? nullptr : strerrordesc_np(static_cast<int>(messageId));
    std::string message = text ? text : "";
    if (message.empty()) {
        buffer[0] = '\0';
        return 0;
    }
    message += "\r\n";
    std::size_t n = message.size();
    if (n > size - 1) n = size - 1;
    std::memcpy(buffer, message.data(), n);
    buffer[n] = '\0';
    return static_cast<std::uint32_t>(n);
}

}  // namespace qelt::platform
