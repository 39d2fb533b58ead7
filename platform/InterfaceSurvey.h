// Listing the HID interfaces a backend sees, for the devices command: what each one is and whether it opens.
#pragma once

#include "platform/HidPlatform.h"
#include "platform/HidTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qelt::platform {

// One interface; what could not be read stays empty.
struct InterfaceSummary {
    std::string Node;
    std::optional<std::uint16_t> Vendor;
    std::optional<std::uint16_t> Product;
    std::optional<std::uint16_t> Version;
    std::optional<HidpCaps> Caps;  // from the same parser as HidP_GetCaps
    bool Access = false;           // the interface opens read-write right now
    std::optional<std::string> Name;
};

struct InterfaceSurvey {
    std::vector<InterfaceSummary> Interfaces;
    // Empty when the interfaces could be listed; otherwise what could not be read and why.
    std::string ListingError;
};

// Each backend lists its interfaces its own way: a system may describe an interface without opening it.
class InterfaceLister {
public:
    virtual ~InterfaceLister() = default;
    virtual InterfaceSurvey Survey() = 0;
};

// A survey through the platform calls alone, as discovery makes them; an interface that does not
// open shows only its path.
InterfaceSurvey SurveyThroughCalls(HidPlatform& hid);

// A lister that makes that survey on `hid`, for a backend with no description of its own.
std::unique_ptr<InterfaceLister> ListerThroughCalls(std::unique_ptr<HidPlatform> hid);

}  // namespace qelt::platform
