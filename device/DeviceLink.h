// The device link: finding the controller, reading its capabilities, sending reports, logging every call.
#pragma once

#include "device/DeviceState.h"
#include "device/DiagnosticLog.h"
#include "platform/HidPlatform.h"

#include <cstdint>
#include <string>

namespace qelt::device {

class DeviceLink {
public:
    DeviceLink(platform::HidPlatform& platform, DiagnosticLog& log) : platform_(platform), log_(log) {}

    DeviceState& State() { return state_; }
    const DeviceState& State() const { return state_; }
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

    // Sending.
    void SendToDevice();
    void WriteOutputReport();
    void CloseDeviceHandles();

    // False once a write failed, came short, or was skipped for want of an output report.
    bool AllWritesComplete() const { return allWritesComplete_; }
    // True once a write was skipped because the controller's capabilities show no output report.
    bool NoOutputReport() const { return noOutputReport_; }

    // True when the last search ended without a match and was refused access to a controller it saw.
    bool AccessDenied() const { return accessDenied_; }

private:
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
