// What an emulated HID interface shows: its path, class, identity and capabilities.
#pragma once

#include "platform/HidTypes.h"

#include <cstdint>
#include <string>

namespace qelt::platform {

struct EmulatedInterface {
    std::string Path;
    Guid InterfaceClassGuid = HidInterfaceClassGuid;
    std::uint32_t Flags = 1;  // SPINT_ACTIVE
    std::uint16_t VendorID = 0;
    std::uint16_t ProductID = 0;
    std::uint16_t VersionNumber = 0;
    HidpCaps Caps;
    std::uint16_t InputValueCapRecords = 0;  // records HidP_GetValueCaps has to give
};

// HidP_GetValueCaps on the interface's records, zero-filled: at most valueCapsLength of them,
// "too small" when it has more.
std::int32_t EmulatedValueCaps(const EmulatedInterface& device, HidpReportType reportType, std::uint8_t* valueCaps,
                               std::uint16_t& valueCapsLength);

}  // namespace qelt::platform
