// A HID platform that passes every call on and keeps the time spent inside WriteFile.
#pragma once

#include "platform/HidPlatform.h"

#include <memory>

namespace qelt::bench {

// The overrides defined here hand their arguments to the wrapped platform and return its answer
// unchanged, so code written for HidPlatform can run on this object instead. The one state added
// is the running total behind WriteSeconds. To time one stretch of work, call ResetWriteSeconds,
// do the writes, then read WriteSeconds.
class TimedPlatform final : public platform::HidPlatform {
public:
    // Takes sole ownership of the wrapped platform. It must not be null, since the forwarding
    // calls use it without a check.
    explicit TimedPlatform(std::unique_ptr<platform::HidPlatform> inner) : inner_(std::move(inner)) {}

    // The total in seconds since construction or the last reset, not the time of one write; a mean
    // needs the caller's own count of writes.
    double WriteSeconds() const { return writeSeconds_; }
    // Clears the total and nothing else: handles opened through the wrapped platform stay open, so
    // several runs can be timed on one open device.
    void ResetWriteSeconds() { writeSeconds_ = 0; }

    void HidD_GetHidGuid(platform::Guid& hidGuid) override { inner_->HidD_GetHidGuid(hidGuid); }
    platform::Handle SetupDiGetClassDevsA(const platform::Guid& classGuid, const char* enumerator,
                                          platform::Handle hwndParent, std::uint32_t flags) override {
        return inner_->SetupDiGetClassDevsA(classGuid, enumerator, hwndParent, flags);
    }
    // No position is kept here; the caller steps memberIndex itself and sees the wrapped
    // platform's return value at the end of the list.
    std::int32_t SetupDiEnumDeviceInterfaces(platform::Handle deviceInfoSet, void* deviceInfoData,
                                             const platform::Guid& classGuid, std::uint32_t memberIndex,
                                             platform::DeviceInterfaceData& data) override {
        return inner_->SetupDiEnumDeviceInterfaces(deviceInfoSet, deviceInfoData, classGuid, memberIndex, data);
    }
    std::int32_t SetupDiGetDeviceInterfaceDetailA(platform::Handle deviceInfoSet,
                                                  const platform::DeviceInterfaceData& data, std::uint8_t* detail,
                                                  std::uint32_t detailSize, std::uint32_t* requiredSize,
                                                  void* deviceInfoData) override {
        // A null detail buffer or a size of 0 goes through as given, so the usual pair of calls,
        // first for the required size and then for the data, still works.
        return inner_->SetupDiGetDeviceInterfaceDetailA(deviceInfoSet, data, detail, detailSize, requiredSize,
                                                        deviceInfoData);
    }
    std::int32_t SetupDiDestroyDeviceInfoList(platform::Handle deviceInfoSet) override {
        return inner_->SetupDiDestroyDeviceInfoList(deviceInfoSet);
    }
    platform::Handle CreateFileA(const char* fileName, std::uint32_t desiredAccess, std::uint32_t shareMode,
                                 const platform::SecurityAttributes* security, std::uint32_t creationDisposition,
                                 std::uint32_t flagsAndAttributes, platform::Handle templateFile) override {
        return inner_->CreateFileA(fileName, desiredAccess, shareMode, security, creationDisposition,
                                   flagsAndAttributes, templateFile);
    }
    // Handles are the wrapped platform's own values, with no table here to update when one is
    // closed.
    std::int32_t CloseHandle(platform::Handle handle) override { return inner_->CloseHandle(handle); }
    std::int32_t HidD_GetAttributes(platform::Handle device, platform::DeviceAttributes& attributes) override {
        return inner_->HidD_GetAttributes(device, attributes);
    }
    std::int32_t HidD_GetPreparsedData(platform::Handle device, platform::PreparsedDataHandle& data) override {
        return inner_->HidD_GetPreparsedData(device, data);
    }
    std::int32_t HidP_GetCaps(platform::PreparsedDataHandle data, platform::HidpCaps& capabilities) override {
        return inner_->HidP_GetCaps(data, capabilities);
    }
    std::int32_t HidP_GetValueCaps(platform::HidpReportType reportType, std::uint8_t* valueCaps,
                                   std::uint16_t& valueCapsLength, platform::PreparsedDataHandle data) override {
        // valueCapsLength is passed on by reference, so a count written by the wrapped platform
        // reaches the caller.
        return inner_->HidP_GetValueCaps(reportType, valueCaps, valueCapsLength, data);
    }
    std::int32_t HidD_FreePreparsedData(platform::PreparsedDataHandle data) override {
        return inner_->HidD_FreePreparsedData(data);
    }
    platform::Handle CreateEventA(const platform::SecurityAttributes* security, std::int32_t manualReset,
                                  std::int32_t initialState, const char* name) override {
        return inner_->CreateEventA(security, manualReset, initialState, name);
    }
    // The one override with no inline body. With an overlapped write, Win32 allows the call to
    // return before the transfer ends, so time inside the call need not be the whole transfer
    // time.
    std::int32_t WriteFile(platform::Handle file, const std::uint8_t* buffer, std::uint32_t length,
                           std::uint32_t* bytesWritten, platform::Overlapped* overlapped) override;
    std::uint32_t FormatMessageA(std::uint32_t flags, const void* source, std::uint32_t messageId,
                                 std::uint32_t languageId, char* buffer, std::uint32_t size, void* arguments) override {
        return inner_->FormatMessageA(flags, source, messageId, languageId, buffer, size, arguments);
    }
    // Asks the wrapped platform, so the caller gets the error code that belongs to the call just
    // forwarded.
    std::uint32_t GetLastError() const override { return inner_->GetLastError(); }
    bool OpenDeniedFor(const char* path, std::uint16_t vendorId, std::uint16_t productId) override {
        return inner_->OpenDeniedFor(path, vendorId, productId);
    }

private:
    std::unique_ptr<platform::HidPlatform> inner_;
    // A plain double with no lock, so threads that share this object must order their writes,
    // reads and resets themselves.
    double writeSeconds_ = 0;
};

}  // namespace qelt::bench
