#include "support/Console.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cerrno>

namespace qelt::support {

namespace {

std::atomic<bool> interrupted{false};

void Interrupted(int) { interrupted = true; }

}  // namespace

void CatchInterrupt() {
    // No SA_RESTART: a read that waits for a stream returns, so the player sees the request.
    struct sigaction action {};
    action.sa_handler = Interrupted;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
}

bool InterruptRequested() { return interrupted; }

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::ptrdiff_t ReadStandardInput(std::uint8_t* bytes, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, bytes, size);
        if (got >= 0) return got;
        if (errno != EINTR || interrupted) return -1;
    }
}

void BinaryStandardInput() {}

}  // namespace qelt::support
