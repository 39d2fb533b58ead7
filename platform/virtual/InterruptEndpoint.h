// A full-speed interrupt OUT endpoint's pace: one report a bus frame, the frames on the bus's clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>

namespace qelt::platform {

// The time the bus's frames tick on, and a writer's wait; a test gives one that it steers.
class BusClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~BusClock() = default;
    virtual TimePoint Now() = 0;
    virtual void SleepUntil(TimePoint time) = 0;
};

// std::chrono's steady clock; its frames begin on its whole milliseconds.
BusClock& SteadyBusClock();

class InterruptEndpoint {
public:
    // A full-speed bus frame; the endpoint is served once in each.
    using Frames = std::chrono::milliseconds;

    explicit InterruptEndpoint(BusClock& clock) : clock_(clock) {}

    // Waits until the report written now is taken: at the start of the first frame that begins
    // at or after now and after the frame of the report before. The frames keep to the bus's
    // clock, so a writer that wakes late loses the frames it missed and no more.
    void Take();

private:
    BusClock& clock_;
    std::int64_t lastFrame_ = std::numeric_limits<std::int64_t>::min();
};

}  // namespace qelt::platform
