// Chooses a HID backend by name: the real one of this system, or the virtual controller.
#pragma once

#include "platform/HidPlatform.h"

#include <memory>
#include <string>
#include <string_view>

namespace qelt::platform {

// The name given by QELT_HID, or "hidraw" when it is unset or empty.
std::string SelectedBackendName();

// "hidraw" (the Linux kernel's hidraw devices) or "virtual" (a simulated controller).
// Returns null and sets `error` to a message for the user on an unknown name.
std::unique_ptr<HidPlatform> CreatePlatform(std::string_view name, std::string& error);

}  // namespace qelt::platform
