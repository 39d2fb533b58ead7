#include "support/Console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>

namespace qelt::support {

namespace {

std::atomic<bool> interrupted{false};

// Runs on a thread of its own; returning TRUE keeps the process alive for the player to end.
BOOL WINAPI Interrupted(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    interrupted = true;
    return TRUE;
}

}  // namespace

void CatchInterrupt() { SetConsoleCtrlHandler(Interrupted, TRUE); }

bool InterruptRequested() { return interrupted; }

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

std::ptrdiff_t ReadStandardInput(std::uint8_t* bytes, std::size_t size) {
    const unsigned piece = size > 1u << 20 ? 1u << 20 : static_cast<unsigned>(size);
    const int got = _read(0, bytes, piece);
    if (got < 0 || interrupted) return -1;
    return got;
}

void BinaryStandardInput() { _setmode(0, _O_BINARY); }

}  // namespace qelt::support
