/*
 * A watcher thread sleeps until the call is reported back or its limit passes, then cancels it
 * every 50 ms until done_ is set.
 */
#include "platform/windows/WriteWatchdog.h"

namespace qelt::platform::windows {

// CancelSynchronousIo needs a real handle with THREAD_TERMINATE: the pseudo-handle of
// GetCurrentThread would mean the watcher itself.
WriteWatchdog::WriteWatchdog(std::chrono::milliseconds limit)
    : caller_(OpenThread(THREAD_TERMINATE, FALSE, GetCurrentThreadId())), watcher_([this, limit] { Watch(limit); }) {}

WriteWatchdog::~WriteWatchdog() {
    // Without this, join would wait on a loop that ends only with done_.
    Returned();
    watcher_.join();
    if (caller_ != nullptr) CloseHandle(caller_);
}

void WriteWatchdog::Returned() {
    const std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    returned_.notify_one();
}

void WriteWatchdog::Watch(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (caller_ == nullptr || returned_.wait_for(lock, limit, [this] { return done_; })) return;
    // The lock is held while cancelling: the caller cannot have gone on to another call meanwhile.
    while (!done_) {
        if (CancelSynchronousIo(caller_)) cancelled_ = true;
        returned_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; });
    }
}

}  // namespace qelt::platform::windows
