/*
 * Picks the HID backend in two steps: one function reads the name from the environment, the other
 * compares it with the known names and creates the platform.
 */
#include "platform/Backends.h"

#include "platform/hidraw/HidrawPlatform.h"
#include "platform/virtual/VirtualController.h"

#include <cstdlib>

namespace qelt::platform {

std::string SelectedBackendName() {
    const char* name = std::getenv("QELT_HID");
    return (name && *name) ? std::string(name) : std::string("hidraw");
}

std::unique_ptr<HidPlatform> CreatePlatform(std::string_view name, std::string& error) {
    if (name == "hidraw") return CreateHidrawPlatform();
    if (name == "virtual") return CreateVirtualControllerPlatform();
    // The match is exact, so "Hidraw" ends up here too.
    error = "unknown HID backend \"" + std::string(name) + "\" in QELT_HID: use \"hidraw\" or \"virtual\"";
    return nullptr;
}

}  // namespace qelt::platform
