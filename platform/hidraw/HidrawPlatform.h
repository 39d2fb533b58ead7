// The Linux backend: HID interfaces through sysfs and the kernel's hidraw device nodes.
#pragma once

#include "platform/HidPlatform.h"

#include <memory>

namespace qelt::platform {

// Roots from QELT_SYSFS_ROOT (default /sys) and QELT_DEV_ROOT (default /dev).
std::unique_ptr<HidPlatform> CreateHidrawPlatform();

}  // namespace qelt::platform
