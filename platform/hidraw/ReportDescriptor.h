// The report-descriptor parser: the capabilities of the first top-level collection, counted as Windows counts them.
#pragma once

#include "platform/HidTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qelt::platform::hidraw {

// The kernel hands out at most this many descriptor bytes.
constexpr std::size_t MaxReportDescriptorSize = 4096;
// Push items nested deeper than this are refused.
constexpr std::size_t MaxGlobalStackDepth = 16;

// The parts of one value capability that HidP_GetValueCaps hands back.
struct ValueCap {
    std::uint16_t UsagePage = 0;
    std::uint8_t ReportID = 0;
    bool IsRange = false;
    bool IsAbsolute = true;
    std::uint16_t BitSize = 0;
    std::uint16_t ReportCount = 0;
    std::int32_t LogicalMin = 0;
    std::int32_t LogicalMax = 0;
    std::uint16_t UsageMin = 0;  // the usage itself when not a range
    std::uint16_t UsageMax = 0;
    std::uint16_t DataIndexMin = 0;
    std::uint16_t DataIndexMax = 0;
};

struct ParsedDescriptor {
    HidpCaps Caps;
    // By HidpReportType; each holds exactly as many records as Caps counts value caps of that type.
    std::array<std::vector<ValueCap>, 3> ValueCaps;
};

// Parses a whole descriptor; the figures are those of its first top-level collection (main items
// before that collection count for it, later collections are checked for form only).
// Returns nullopt, with the reason in *error, for: an empty descriptor or one above
// MaxReportDescriptorSize bytes; an item cut off by the end; End Collection without a collection,
// or a collection still open at the end; no collection at all; Pop without Push, or Push deeper
// than MaxGlobalStackDepth; a Report ID of 0 or above 255; a Report Size or Report Count above
// 65535; a usage range whose minimum is above its maximum; and any figure that does not fit its
// 16-bit field (a report above 65535 bytes, more than 65535 caps or data indices of one type).
// Sums are kept in 64 bits, so nothing wraps before that check.
std::optional<ParsedDescriptor> ParseReportDescriptor(std::span<const std::uint8_t> descriptor,
                                                      std::string* error = nullptr);

}  // namespace qelt::platform::hidraw
