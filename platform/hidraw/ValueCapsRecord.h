// Writing one value capability as the 72-byte HIDP_VALUE_CAPS record that HidP_GetValueCaps fills.
#pragma once

#include "platform/hidraw/ReportDescriptor.h"

#include <cstdint>

namespace qelt::platform::hidraw {

// Fills `record` (HidpValueCapsSize bytes): zero everywhere except usage page, report ID, range
// flag, absolute flag, bit size, report count, logical range, usages and data indices.
void WriteValueCapsRecord(const ValueCap& cap, std::uint8_t* record);

}  // namespace qelt::platform::hidraw
