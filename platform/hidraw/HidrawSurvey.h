// A survey of the hidraw interfaces for listing them: identity and capabilities from sysfs, access by a probe.
#pragma once

#include "platform/HidTypes.h"
#include "platform/hidraw/SysfsTree.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qelt::platform::hidraw {

// One interface; what could not be read stays empty.
struct InterfaceSummary {
    std::string Node;
    std::optional<std::uint16_t> Vendor;
    std::optional<std::uint16_t> Product;
    std::optional<std::uint16_t> Version;
    std::optional<HidpCaps> Caps;  // from the same parser as HidP_GetCaps
    bool Access = false;           // the node opens read-write right now
    std::optional<std::string> Name;
};

struct HidrawSurvey {
    std::vector<InterfaceSummary> Interfaces;  // every hidrawN in numeric order
    int ListingError = 0;                      // errno when class/hidraw could not be read
};

// Sysfs is readable without privileges, so an interface that cannot be opened is still described.
HidrawSurvey SurveyHidrawInterfaces(const HidrawRoots& roots);

}  // namespace qelt::platform::hidraw
