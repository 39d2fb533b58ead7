// The device link's own record opened to tests, fuzzers and benchmarks, to look at or arrange what it keeps.
#pragma once

#include "device/DeviceLink.h"

namespace qelt::device {

class DeviceLinkProbe {
public:
    static DeviceState& State(DeviceLink& link) { return link.state_; }
};

}  // namespace qelt::device

namespace qelt::testing {

inline device::DeviceState& StateOf(device::DeviceLink& link) { return device::DeviceLinkProbe::State(link); }

}  // namespace qelt::testing
