// How long a report write may wait, and the handles whose last write ran out of that time.
#pragma once

#include "platform/HidTypes.h"

#include <chrono>
#include <map>

namespace qelt::platform {

// The kernel's own hidraw write gives up after about 5 s; a device that takes nothing (a stuck
// driver, a pipe nobody reads) is given no longer than that on any system.
struct WriteLimits {
    std::chrono::milliseconds Wait{5000};
    // After a write timed out, further writes on that handle fail at once until the handle has been
    // left alone this long, so one click's remaining reports cost no further wait.
    std::chrono::milliseconds Quiet{1000};
};

class StalledHandles {
public:
    using Clock = std::chrono::steady_clock;
    explicit StalledHandles(std::chrono::milliseconds quiet) : quiet_(quiet) {}

    // True when a write on `handle` is to fail at once; each refused write starts the quiet time again.
    bool Refuse(Handle handle, Clock::time_point now);
    // A write on `handle` has just run out of time.
    void Stalled(Handle handle, Clock::time_point now) { until_[handle] = now + quiet_; }
    // The handle is closed; a handle of the same value later is a new one.
    void Forget(Handle handle) { until_.erase(handle); }

private:
    std::chrono::milliseconds quiet_;
    std::map<Handle, Clock::time_point> until_;
};

}  // namespace qelt::platform
