// The platform interface over the system's own SetupAPI, HID and kernel calls.
#pragma once

#include "platform/HidPlatform.h"

#include <memory>

namespace qelt::platform {

// Every call is passed to Windows with the arguments given and the thread's last-error code is
// taken the moment it returns. That code is the system's: a call that succeeds may leave an
// earlier code in place, as Windows documents for many of them.
std::unique_ptr<HidPlatform> CreateWindowsHidPlatform();

}  // namespace qelt::platform
