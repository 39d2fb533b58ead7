// The system's error texts for errno codes, shared by the Linux-side backends so that their logs read the same.
#pragma once

#include <cstdint>

namespace qelt::platform {

// FormatMessageA over errno codes: strerror text followed by CR LF, cut to size - 1 characters
// and ended by a zero byte. Returns the characters stored (0 when size is 0 or buffer is null).
std::uint32_t FormatSystemMessage(std::uint32_t messageId, char* buffer, std::uint32_t size);

}  // namespace qelt::platform
