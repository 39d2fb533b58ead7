// One write to a device node that waits for the node a bounded time, never longer.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace qelt::platform::hidraw {

// How long a report write may wait. The kernel's own hidraw write gives up after about 5 s; a node
// that takes nothing (a FIFO nobody reads, a stuck driver) is given no longer than that.
struct WriteLimits {
    std::chrono::milliseconds Wait{5000};
    // After a write timed out, further writes on that handle fail at once until the handle has been
    // left alone this long, so one click's remaining reports cost no further wait.
    std::chrono::milliseconds Quiet{1000};
};

// Writes `length` bytes in one write(2), waiting at most `limit` for the node to take them; -1 with
// errno set on failure, ETIMEDOUT when the time ran out. A blocking descriptor is switched to
// non-blocking for the write and back.
ssize_t WriteWithin(int fd, const std::uint8_t* buffer, std::size_t length, std::chrono::milliseconds limit);

}  // namespace qelt::platform::hidraw
