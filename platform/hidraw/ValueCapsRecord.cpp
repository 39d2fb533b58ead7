#include "platform/hidraw/ValueCapsRecord.h"

#include <cstring>

namespace qelt::platform::hidraw {

namespace {

// Offsets within HIDP_VALUE_CAPS, little-endian fields.
enum Offset : std::size_t {
    UsagePageAt = 0,
    ReportIdAt = 2,
    IsRangeAt = 12,
    IsAbsoluteAt = 15,
    BitSizeAt = 18,
    ReportCountAt = 20,
    LogicalMinAt = 40,
    LogicalMaxAt = 44,
    UsageMinAt = 56,
    UsageMaxAt = 58,
    DataIndexMinAt = 68,
    DataIndexMaxAt = 70
};

// Low byte first: 0x1234 in two bytes is stored as 34 12.
void Put(std::uint8_t* record, std::size_t at, std::uint32_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) record[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

void WriteValueCapsRecord(const ValueCap& cap, std::uint8_t* record) {
    // Must come first, as Put touches just the bytes of its own field.
    std::memset(record, 0, HidpValueCapsSize);
    Put(record, UsagePageAt, cap.UsagePage, 2);
    Put(record, ReportIdAt, cap.ReportID, 1);
    Put(record, IsRangeAt, cap.IsRange ? 1 : 0, 1);
    Put(record, IsAbsoluteAt, cap.IsAbsolute ? 1 : 0, 1);
    Put(record, BitSizeAt, cap.BitSize, 2);
    Put(record, ReportCountAt, cap.ReportCount, 2);
    // The cast keeps the two's complement bits, so -127 is stored as 81 FF FF FF.
    Put(record, LogicalMinAt, static_cast<std::uint32_t>(cap.LogicalMin), 4);
    Put(record, LogicalMaxAt, static_cast<std::uint32_t>(cap.LogicalMax), 4);
    // Outside a range the same places hold Usage and DataIndex; their partners stay zero.
    Put(record, UsageMinAt, cap.UsageMin, 2);
    Put(record, DataIndexMinAt, cap.DataIndexMin, 2);
    if (cap.IsRange) {
        Put(record, UsageMaxAt, cap.UsageMax, 2);
        Put(record, DataIndexMaxAt, cap.DataIndexMax, 2);
    }
}

}  // namespace qelt::platform::hidraw
