// The device link: finding the controller, reading its capabilities, sending reports, logging every call.
#pragma once

#include "device/DeviceState.h"
#include "device/DiagnosticLog.h"
#include "platform/HidPlatform.h"
#include "protocol/ControllerProtocol.h"

#include <cstdint>
#include <span>
#include <string>

namespace qelt::device {

class DeviceLink {
public:
    DeviceLink(platform::HidPlatform& platform, DiagnosticLog& log) : platform_(platform), log_(log) {}

    // The log the link writes to, for callers that add plain lines of their own.
    DiagnosticLog& Log() { return log_; }

    // Diagnostic log.
    void LogApiResult(const std::string& name);
    std::string SystemErrorText(std::uint32_t code);
    void TidyLog();

    // Discovery and capabilities.
    bool FindTheHid();
    void ReadDeviceCapabilities();
    void PrepareReadOverlap();

    // Sending: each call finds the controller first while it is not found, then writes one report.
    // Bytes 0..5 of the payload take the command; the bytes behind it keep what the last block left there.
    void SendCommand(const protocol::Command& command);
    // Bytes 0..31 of the payload take the block; bytes 32 and 33 are never written and stay zero.
    void SendBlock(std::span<const std::uint8_t, protocol::ImageBlockBytes> block);
    // True once the controller has been found and opened; nothing sets it back.
    bool Found() const { return state_.DeviceDetected; }
    void CloseDeviceHandles();

    // False once a write failed, came short, or was skipped for want of an output report.
    bool AllWritesComplete() const { return allWritesComplete_; }
    // True once a write was skipped because the controller's capabilities show no output report.
    bool NoOutputReport() const { return noOutputReport_; }

    // True when the last search ended without a match and was refused access to a controller it saw.
    bool AccessDenied() const { return accessDenied_; }

private:
    // Tests read and arrange the record through it; nothing in the product does.
    friend class DeviceLinkProbe;

    void SendToDevice();
    void WriteOutputReport();
    void ExamineCandidate(std::int32_t memberIndex);
    void ReadInterfaceDetail();
    void AddLine(const std::string& text) { log_.AddItem(text); }
    // Makes one platform call, keeps its result and its last-error code, and logs it under `name`:
    // in that order and with no other call between, for every device call the link makes.
    template <typename Result, typename Call>
    void LoggedCall(Result& result, const std::string& name, Call call) {
        result = call();
        KeepLastError();
        LogApiResult(name);
    }
    template <typename Call>
    void LoggedCall(const std::string& name, Call call) {
        call();
        KeepLastError();
        LogApiResult(name);
    }
    void KeepLastError() { state_.LastOsError = platform_.GetLastError(); }

    platform::HidPlatform& platform_;
    DiagnosticLog& log_;
    DeviceState state_;
    bool allWritesComplete_ = true;
    bool noOutputReport_ = false;
    bool accessDenied_ = false;
};

}  // namespace qelt::device
