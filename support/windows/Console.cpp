#include "support/Console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace qelt::support {

namespace {

std::atomic<bool> interrupted{false};

// The thread waiting in a read of standard input, which a pipe does not end on Ctrl+C by itself.
std::mutex readerMutex;
HANDLE reader = nullptr;

// A read already waiting is cancelled; one about to wait has not begun its I/O yet, so the cancel
// is tried again until the read is over (a second at most).
void CutReadShort() {
    for (int tries = 0; tries < 100; ++tries) {
        {
            const std::lock_guard<std::mutex> lock(readerMutex);
            if (reader == nullptr) return;
            CancelSynchronousIo(reader);
        }
        Sleep(10);
    }
}

// Runs on a thread of its own; returning TRUE keeps the process alive for the player to end.
BOOL WINAPI Interrupted(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    interrupted = true;
    CutReadShort();
    return TRUE;
}

// Marks this thread as the reader while it lives.
class Reading {
public:
    Reading() {
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self_, THREAD_TERMINATE, FALSE,
                        0);
        const std::lock_guard<std::mutex> lock(readerMutex);
        reader = self_;
    }
    ~Reading() {
        {
            const std::lock_guard<std::mutex> lock(readerMutex);
            reader = nullptr;
        }
        if (self_ != nullptr) CloseHandle(self_);
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

private:
    HANDLE self_ = nullptr;
};

}  // namespace

void CatchInterrupt() { SetConsoleCtrlHandler(Interrupted, TRUE); }

bool InterruptRequested() { return interrupted; }

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

std::ptrdiff_t ReadStandardInput(std::uint8_t* bytes, std::size_t size) {
    const unsigned piece = size > 1u << 20 ? 1u << 20 : static_cast<unsigned>(size);
    int got = -1;
    {
        const Reading reading;
        if (!interrupted) got = _read(0, bytes, piece);
    }
    if (got < 0 || interrupted) return -1;
    return got;
}

void BinaryStandardInput() { _setmode(0, _O_BINARY); }

}  // namespace qelt::support
