#include "device/DeviceLink.h"
#include "device/LogFormat.h"

#include <algorithm>
#include <vector>

namespace qelt::device {

static_assert(std::size_t{protocol::CommandLength} <= ReportPayloadSize);
static_assert(std::size_t{protocol::ImageBlockBytes} <= ReportPayloadSize);

// The payload is not cleared first: the controller is sent what earlier sends left behind the new bytes.
void DeviceLink::SendCommand(const protocol::Command& command) {
    std::copy(command.begin(), command.end(), state_.ReportPayload.begin());
    SendToDevice();
}

void DeviceLink::SendBlock(std::span<const std::uint8_t, protocol::ImageBlockBytes> block) {
    std::copy(block.begin(), block.end(), state_.ReportPayload.begin());
    SendToDevice();
}

void DeviceLink::SendToDevice() {
    if (!state_.DeviceDetected) state_.DeviceDetected = FindTheHid();
    if (state_.DeviceDetected) WriteOutputReport();
    TidyLog();
}

void DeviceLink::WriteOutputReport() {
    DeviceState& s = state_;
    const std::uint32_t length = s.DeviceCaps.OutputReportByteLength;
    if (length == 0) {
        // No room even for the report ID.
        AddLine("  The controller reports no output report; nothing was written.");
        allWritesComplete_ = false;
        noOutputReport_ = true;
        return;
    }
    // Report ID 0, then the payload; a report longer than the payload is padded with zeros.
    std::vector<std::uint8_t> SendBuffer(length, 0);
    SendBuffer[0] = 0;
    for (std::uint32_t i = 1; i < length && i - 1 < s.ReportPayload.size(); ++i) SendBuffer[i] = s.ReportPayload[i - 1];

    std::uint32_t NumberOfBytesWritten = 0;
    LoggedCall(s.ApiResult, "WriteFile", [&] {
        return platform_.WriteFile(s.HIDHandle, SendBuffer.data(), length, &NumberOfBytesWritten, nullptr);
    });
    AddLine(" NumberOfBytesWritten = " + Decimal(NumberOfBytesWritten));
    if (s.ApiResult == 0 || NumberOfBytesWritten < length) allWritesComplete_ = false;
}

void DeviceLink::CloseDeviceHandles() {
    DeviceState& s = state_;
    // Without a controller HIDHandle holds a value discovery already closed: 0 is passed instead.
    LoggedCall(s.ApiResult, "CloseHandle (HIDHandle)",
               [&] { return platform_.CloseHandle(s.DeviceDetected ? s.HIDHandle : 0); });
    LoggedCall(s.ApiResult, "CloseHandle (ReadHandle)", [&] { return platform_.CloseHandle(s.ReadHandle); });
}

}  // namespace qelt::device
