// The device link's own record: handles, search flags, the records the calls fill, the payload.
#pragma once

#include "platform/HidTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qelt::device {

constexpr std::size_t ReportPayloadSize = 34;  // indices 0..33

// Only the link reads and writes it (tests through DeviceLinkProbe); every field starts zeroed.
struct DeviceState {
    // The controller's report lengths and counts, as the parser read them.
    platform::HidpCaps DeviceCaps;
    // The current candidate's interface detail: the header, then its path; one byte beyond the size reported.
    std::vector<std::uint8_t> InterfaceDetailBytes;
    // The current candidate's attributes; never cleared, so a failed read leaves the last one's in place.
    platform::DeviceAttributes DeviceAttributes;
    // The current candidate's path; after a search that found the controller, the controller's.
    std::string DevicePath;
    // The interface set of one search, destroyed before the search returns.
    platform::Handle DeviceInfoSet = 0;
    // The event of the read channel, made once and kept for the run.
    platform::Handle ReadEvent = 0;
    // The current candidate, opened for plain reads and writes; open on the controller once it is found.
    platform::Handle HIDHandle = 0;
    // The overlapped record for reads on ReadHandle.
    platform::Overlapped ReadOverlapped;
    // The enumeration ended (or failed) during the current search.
    bool LastDeviceReached = false;
    // The controller is found and HIDHandle is open on it; nothing sets it back.
    bool DeviceDetected = false;
    // The fixed header of the detail record, whose cbSize goes into the first bytes of InterfaceDetailBytes.
    platform::DeviceInterfaceDetailHeader MyDeviceInterfaceDetailData;
    // The current candidate interface, as the enumeration filled it.
    platform::DeviceInterfaceData DeviceInterface;
    // The detail size the size query reported for the current candidate; not cleared before the query.
    std::uint32_t InterfaceDetailSize = 0;
    // The bytes after the report ID of the next report; never cleared, so what a send leaves goes out again.
    std::array<std::uint8_t, ReportPayloadSize> ReportPayload{};
    // The controller's preparsed data, freed once the capabilities are read.
    platform::PreparsedDataHandle PreparsedData = 0;
    // A second handle on the controller for overlapped reads; 0 until it is found.
    platform::Handle ReadHandle = 0;
    // The result of the last call the link keeps (nonzero is success for the true-or-false calls).
    std::int32_t ApiResult = 0;
    // No descriptor, inheritable: handed to both opens and to the event.
    platform::SecurityAttributes HandleSecurity;
    // The thread's last-error code, taken right after every system call.
    std::uint32_t LastOsError = 0;
};

}  // namespace qelt::device
