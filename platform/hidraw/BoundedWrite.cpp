/*
 * Performs a write against a fixed deadline by combining a non-blocking write with poll.
 * WriteWithin prepares and restores the descriptor's flags, and WriteUntil alternates between
 * trying the write and waiting for room.
 */
#include "platform/hidraw/BoundedWrite.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace qelt::platform::hidraw {

namespace {

using Clock = std::chrono::steady_clock;

ssize_t WriteUntil(int fd, const std::uint8_t* buffer, std::size_t length, Clock::time_point deadline) {
    for (;;) {
        const ssize_t written = write(fd, buffer, length);
        if (written >= 0 || (errno != EAGAIN && errno != EINTR)) return written;
        if (errno == EINTR) continue;
        // Rounded up, so that 0.4 ms left waits 1 ms instead of making poll return at once in a
        // busy loop.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            errno = ETIMEDOUT;
            return -1;
        }
        pollfd ready{fd, POLLOUT, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno != EINTR) return -1;
        // Writable, hung up or in error: the next write says which; nothing ready is the deadline's check.
    }
}

}  // namespace

ssize_t WriteWithin(int fd, const std::uint8_t* buffer, std::size_t length, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    const int flags = fcntl(fd, F_GETFL);
    const bool blocking = flags >= 0 && (flags & O_NONBLOCK) == 0;
    if (blocking) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const ssize_t written = WriteUntil(fd, buffer, length, deadline);
    // Kept across the flag restore, whose fcntl could overwrite the errno the caller is to see.
    const int error = errno;
    if (blocking) fcntl(fd, F_SETFL, flags);
    errno = error;
    return written;
}

}  // namespace qelt::platform::hidraw
