// The system's own HID backend, as one source file per system gives it to the backend list.
#pragma once

#include "platform/HidPlatform.h"
#include "platform/InterfaceSurvey.h"

#include <memory>

namespace qelt::backends {

// The backend's name in QELT_HID, and the one used when QELT_HID is unset ("hidraw" on Linux, "windows" on Windows).
extern const char* const SystemBackendName;

std::unique_ptr<platform::HidPlatform> CreateSystemPlatform();
std::unique_ptr<platform::InterfaceLister> CreateSystemLister();

}  // namespace qelt::backends
