#include "device/DeviceLink.h"
#include "device/LogFormat.h"

#include <algorithm>
#include <array>

namespace qelt::device {

using namespace platform;

namespace {
constexpr std::size_t ValueCapsBufferSize = 1024;
constexpr std::uint16_t ValueCapsRoom = ValueCapsBufferSize / HidpValueCapsSize;  // 14 records
}  // namespace

void DeviceLink::ReadDeviceCapabilities() {
    DeviceState& s = state_;
    LoggedCall(s.ApiResult, "HidD_GetPreparsedData",
               [&] { return platform_.HidD_GetPreparsedData(s.HIDHandle, s.PreparsedData); });
    // Without preparsed data the parser calls and the release are skipped, so no call is handed a
    // reference the system did not give; the capability lines still show the (zero) record.
    const bool havePreparsedData = s.ApiResult != 0;

    if (havePreparsedData) {
        LoggedCall(s.ApiResult, "HidP_GetCaps", [&] { return platform_.HidP_GetCaps(s.PreparsedData, s.DeviceCaps); });
    }

    const HidpCaps& caps = s.DeviceCaps;
    AddLine("  Last error: ");
    AddLine("  Usage: " + Hex(caps.Usage));
    AddLine("  Usage Page: " + Hex(caps.UsagePage));
    AddLine("  Input Report Byte Length: " + Decimal(caps.InputReportByteLength));
    AddLine("  Output Report Byte Length: " + Decimal(caps.OutputReportByteLength));
    AddLine("  Feature Report Byte Length: " + Decimal(caps.FeatureReportByteLength));
    AddLine("  Number of Link Collection Nodes: " + Decimal(caps.NumberLinkCollectionNodes));
    AddLine("  Number of Input Button Caps: " + Decimal(caps.NumberInputButtonCaps));
    AddLine("  Number of Input Value Caps: " + Decimal(caps.NumberInputValueCaps));
    AddLine("  Number of Input Data Indices: " + Decimal(caps.NumberInputDataIndices));
    AddLine("  Number of Output Button Caps: " + Decimal(caps.NumberOutputButtonCaps));
    AddLine("  Number of Output Value Caps: " + Decimal(caps.NumberOutputValueCaps));
    AddLine("  Number of Output Data Indices: " + Decimal(caps.NumberOutputDataIndices));
    AddLine("  Number of Feature Button Caps: " + Decimal(caps.NumberFeatureButtonCaps));
    AddLine("  Number of Feature Value Caps: " + Decimal(caps.NumberFeatureValueCaps));
    AddLine("  Number of Feature Data Indices: " + Decimal(caps.NumberFeatureDataIndices));

    if (!havePreparsedData) return;

    // The records are never read; asking for no more than the buffer holds keeps the call in bounds.
    std::array<std::uint8_t, ValueCapsBufferSize> valueCapsBuffer{};
    std::uint16_t valueCapsLength = std::min(s.DeviceCaps.NumberInputValueCaps, ValueCapsRoom);
    LoggedCall(s.ApiResult, "HidP_GetValueCaps", [&] {
        return platform_.HidP_GetValueCaps(HidP_Input, valueCapsBuffer.data(), valueCapsLength, s.PreparsedData);
    });
    s.DeviceCaps.NumberInputValueCaps = valueCapsLength;

    LoggedCall(s.ApiResult, "HidD_FreePreparsedData",
               [&] { return platform_.HidD_FreePreparsedData(s.PreparsedData); });
}

void DeviceLink::PrepareReadOverlap() {
    DeviceState& s = state_;
    // Created once: a later call keeps the event and logs the code held from the call before.
    if (s.ReadEvent == 0)
        LoggedCall(s.ReadEvent, "CreateEvent", [&] { return platform_.CreateEventA(&s.HandleSecurity, 1, 1, ""); });
    else
        LogApiResult("CreateEvent");
    s.ReadOverlapped.Offset = 0;
    s.ReadOverlapped.OffsetHigh = 0;
    s.ReadOverlapped.hEvent = s.ReadEvent;
}

}  // namespace qelt::device
