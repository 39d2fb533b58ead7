#include "platform/virtual/InterruptEndpoint.h"

#include <algorithm>
#include <thread>

namespace qelt::platform {

namespace {

class SteadyBus final : public BusClock {
public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }
    void SleepUntil(TimePoint time) override { std::this_thread::sleep_until(time); }
};

}  // namespace

BusClock& SteadyBusClock() {
    static SteadyBus clock;
    return clock;
}

void InterruptEndpoint::Take() {
    const std::int64_t next = std::chrono::ceil<Frames>(clock_.Now().time_since_epoch()).count();
    lastFrame_ = std::max(next, lastFrame_ + 1);
    clock_.SleepUntil(BusClock::TimePoint(Frames(lastFrame_)));
}

}  // namespace qelt::platform
