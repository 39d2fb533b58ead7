// Windows: the system's own SetupAPI, HID and kernel calls.
#include "backends/SystemBackend.h"

#include "platform/windows/WindowsHidPlatform.h"
#include "platform/windows/WindowsSurvey.h"

namespace qelt::backends {

const char* const SystemBackendName = "windows";

std::unique_ptr<platform::HidPlatform> CreateSystemPlatform() { return platform::CreateWindowsHidPlatform(); }

std::unique_ptr<platform::InterfaceLister> CreateSystemLister() { return platform::CreateWindowsLister(); }

}  // namespace qelt::backends
