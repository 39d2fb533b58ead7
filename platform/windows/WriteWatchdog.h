// A second thread that cancels the calling thread's synchronous write when it runs out of time.
#pragma once

#include "platform/windows/WindowsHeaders.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qelt::platform::windows {

// Made right before a synchronous call on this thread and told when it returned. A call that has
// not returned within `limit` is cancelled with CancelSynchronousIo, and again at short intervals
// until it returns, should the system have been between two steps of it.
class WriteWatchdog {
public:
    explicit WriteWatchdog(std::chrono::milliseconds limit);
    ~WriteWatchdog();
    WriteWatchdog(const WriteWatchdog&) = delete;
    WriteWatchdog& operator=(const WriteWatchdog&) = delete;

    // The call has returned: nothing of this thread is cancelled after this.
    void Returned();
    // Whether the call was cancelled; valid after Returned().
    bool Cancelled() const { return cancelled_; }

private:
    void Watch(std::chrono::milliseconds limit);

    HANDLE caller_;
    std::mutex mutex_;
    std::condition_variable returned_;
    bool done_ = false;
    bool cancelled_ = false;
    std::thread watcher_;
};

}  // namespace qelt::platform::windows
