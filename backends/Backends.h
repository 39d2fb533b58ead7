// Chooses a HID backend by name: the real one of this system, or the virtual controller.
#pragma once

#include "platform/HidPlatform.h"
#include "platform/InterfaceSurvey.h"

#include <memory>
#include <string>
#include <string_view>

namespace qelt::backends {

// The name given by QELT_HID, or the system's own backend ("hidraw" on Linux, "windows" on Windows)
// when it is unset or empty.
std::string SelectedBackendName();

// The system's own backend ("hidraw": the Linux kernel's hidraw devices) or "virtual" (a simulated
// controller). Returns null and sets `error` to a message for the user on an unknown name.
std::unique_ptr<platform::HidPlatform> CreatePlatform(std::string_view name, std::string& error);

// What lists the interfaces of the backend `name`; null and `error` set as above.
std::unique_ptr<platform::InterfaceLister> CreateLister(std::string_view name, std::string& error);

}  // namespace qelt::backends
