// One write to a device node that waits for the node a bounded time, never longer.
#pragma once

#include "platform/WriteLimits.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace qelt::platform::hidraw {

using platform::WriteLimits;

// Writes `length` bytes in one write(2), waiting at most `limit` for the node to take them; -1 with
// errno set on failure, ETIMEDOUT when the time ran out. A blocking descriptor is switched to
// non-blocking for the write and back.
ssize_t WriteWithin(int fd, const std::uint8_t* buffer, std::size_t length, std::chrono::milliseconds limit);

}  // namespace qelt::platform::hidraw
