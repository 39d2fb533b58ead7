// Linux: the kernel's hidraw devices, described through sysfs.
#include "backends/SystemBackend.h"

#include "platform/hidraw/HidrawPlatform.h"
#include "platform/hidraw/HidrawSurvey.h"

namespace qelt::backends {

const char* const SystemBackendName = "hidraw";

std::unique_ptr<platform::HidPlatform> CreateSystemPlatform() { return platform::CreateHidrawPlatform(); }

std::unique_ptr<platform::InterfaceLister> CreateSystemLister() { return platform::CreateHidrawLister(); }

}  // namespace qelt::backends
