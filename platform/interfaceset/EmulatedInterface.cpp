#include "platform/interfaceset/EmulatedInterface.h"

#include <algorithm>
#include <cstring>

namespace qelt::platform {

std::int32_t EmulatedValueCaps(const EmulatedInterface& device, HidpReportType reportType, std::uint8_t* valueCaps,
                               std::uint16_t& valueCapsLength) {
    const std::uint16_t available = reportType == HidP_Input ? device.InputValueCapRecords : 0;
    const std::uint16_t given = valueCaps ? std::min(valueCapsLength, available) : 0;
    if (given > 0) std::memset(valueCaps, 0, std::size_t(given) * HidpValueCapsSize);
    const bool tooSmall = valueCapsLength < available;
    valueCapsLength = given;
    return tooSmall ? HIDP_STATUS_BUFFER_TOO_SMALL : HIDP_STATUS_SUCCESS;
}

}  // namespace qelt::platform
