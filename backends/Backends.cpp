#include "backends/Backends.h"

#include "backends/SystemBackend.h"
#include "platform/virtual/VirtualControllerPlatform.h"
#include "support/Environment.h"

namespace qelt::backends {

namespace {

constexpr std::string_view VirtualBackendName = "virtual";

std::string UnknownBackend(std::string_view name) {
    return "unknown HID backend \"" + std::string(name) + "\" in QELT_HID: use \"" + SystemBackendName + "\" or \"" +
           std::string(VirtualBackendName) + "\"";
}

}  // namespace

std::string SelectedBackendName() { return support::EnvironmentText("QELT_HID", SystemBackendName); }

std::unique_ptr<platform::HidPlatform> CreatePlatform(std::string_view name, std::string& error) {
    // The string_view on the left makes this a comparison of characters, not of pointers, and it
    // is case-sensitive.
    if (name == SystemBackendName) return CreateSystemPlatform();
    if (name == VirtualBackendName) return platform::CreateVirtualControllerPlatform();
    error = UnknownBackend(name);
    return nullptr;
}

std::unique_ptr<platform::InterfaceLister> CreateLister(std::string_view name, std::string& error) {
    if (name == SystemBackendName) return CreateSystemLister();
    // The lister gets a platform object made just for it and takes over its ownership.
    if (name == VirtualBackendName) return platform::ListerThroughCalls(platform::CreateVirtualControllerPlatform());
    error = UnknownBackend(name);
    return nullptr;
}

}  // namespace qelt::backends
