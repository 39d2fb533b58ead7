// The Linux backend: HID interfaces through sysfs and the kernel's hidraw device nodes.
#pragma once

#include "platform/HidPlatform.h"
#include "platform/hidraw/BoundedWrite.h"

#include <memory>

namespace qelt::platform {

// Roots from QELT_SYSFS_ROOT (default /sys) and QELT_DEV_ROOT (default /dev); report writes wait
// no longer than `limits` say.
std::unique_ptr<HidPlatform> CreateHidrawPlatform(hidraw::WriteLimits limits = {});

}  // namespace qelt::platform
