// The platform interface over the system's own SetupAPI, HID and kernel calls.
#pragma once

#include "platform/HidPlatform.h"
#include "platform/WriteLimits.h"

#include <memory>

namespace qelt::platform {

// Every call is passed to Windows with the arguments given and the thread's last-error code is
// taken the moment it returns. That code is the system's: a call that succeeds may leave an
// earlier code in place, as Windows documents for many of them. A synchronous report write that
// has not returned within `limits` is cancelled and fails with ERROR_OPERATION_ABORTED; writes on
// that handle then fail so at once until it has been left alone for the quiet time.
std::unique_ptr<HidPlatform> CreateWindowsHidPlatform(WriteLimits limits = {});

}  // namespace qelt::platform
