// The window's fields for the device link: handles, search flags, the records the calls fill, the payload.
#pragma once

#include "platform/HidTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qelt::device {

constexpr std::size_t ReportPayloadSize = 34;  // indices 0..33

// Kept for the life of the link, so a field that a failed call does not refresh still holds what
// an earlier call or candidate left.
struct DeviceState {
    platform::HidpCaps DeviceCaps;
    std::vector<std::uint8_t> InterfaceDetailBytes;
    platform::DeviceAttributes DeviceAttributes;
    std::string DevicePath;
    platform::Handle DeviceInfoSet = 0;
    platform::Handle ReadEvent = 0;
    // Opened for each candidate without the overlapped flag; once one matches, ReadHandle opens
    // the same path again with it.
    platform::Handle HIDHandle = 0;
    platform::Overlapped ReadOverlapped;
    bool LastDeviceReached = false;
    bool DeviceDetected = false;
    platform::DeviceInterfaceDetailHeader MyDeviceInterfaceDetailData;
    platform::DeviceInterfaceData DeviceInterface;
    std::uint32_t InterfaceDetailSize = 0;
    std::array<std::uint8_t, ReportPayloadSize> ReportPayload{};
    platform::PreparsedDataHandle PreparsedData = 0;
    platform::Handle ReadHandle = 0;
    // Shared by many logged calls, so a result must be tested before the next call overwrites it.
    std::int32_t ApiResult = 0;
    platform::SecurityAttributes HandleSecurity;
    std::uint32_t LastOsError = 0;
};

}  // namespace qelt::device
