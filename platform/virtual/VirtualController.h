// A virtual display controller on the simulated backend, for users without the hardware.
#pragma once

#include "platform/HidPlatform.h"

#include <memory>

namespace qelt::platform {

// One controller (2007:484F, output reports of 33 bytes); QELT_VIRTUAL_LOG and
// QELT_VIRTUAL_DISPLAY name its report log and display picture.
std::unique_ptr<HidPlatform> CreateVirtualControllerPlatform();

}  // namespace qelt::platform
