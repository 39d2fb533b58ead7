#include "platform/WriteLimits.h"

namespace qelt::platform {

bool StalledHandles::Refuse(Handle handle, Clock::time_point now) {
    const auto stalled = until_.find(handle);
    if (stalled == until_.end()) return false;
    if (now < stalled->second) {
        stalled->second = now + quiet_;
        return true;
    }
    until_.erase(stalled);
    return false;
}

}  // namespace qelt::platform
