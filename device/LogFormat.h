// How the diagnostic log writes numbers, handles and GUIDs.
#pragma once

#include "platform/HidTypes.h"

#include <cstdint>
#include <string>

namespace qelt::device {

// Upper-case hexadecimal without leading zeros or prefix; zero gives "0".
std::string Hex(std::uint32_t value);

// A handle's low 32 bits in hexadecimal, so the invalid handle reads FFFFFFFF.
std::string HandleHex(platform::Handle handle);

// Plain decimal digits, a minus sign for a negative value.
std::string Decimal(std::int64_t value);

// Data1-Data2-Data3- in hexadecimal, then each Data4 byte as two digits and a blank.
std::string GuidText(const platform::Guid& guid);

}  // namespace qelt::device
