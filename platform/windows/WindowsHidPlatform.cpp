#include "platform/windows/WindowsHidPlatform.h"

#include "platform/windows/WindowsHeaders.h"
#include "platform/windows/WindowsRecords.h"
#include "platform/windows/WriteWatchdog.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace qelt::platform {

namespace {

// These casts change the type and not the value, and check nothing, so null and
// INVALID_HANDLE_VALUE reach the other side as they are.
HANDLE ToHandle(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
Handle FromHandle(HANDLE handle) { return reinterpret_cast<Handle>(handle); }
PHIDP_PREPARSED_DATA ToPreparsed(PreparsedDataHandle data) { return reinterpret_cast<PHIDP_PREPARSED_DATA>(data); }

// The security record as the calls read it; null stays null.
struct NativeSecurity {
    explicit NativeSecurity(const SecurityAttributes* security) {
        if (!security) return;
        Record.nLength = security->nLength;
        Record.lpSecurityDescriptor = security->lpSecurityDescriptor;
        Record.bInheritHandle = security->bInheritHandle;
        Pointer = &Record;
    }
    SECURITY_ATTRIBUTES Record{};
    SECURITY_ATTRIBUTES* Pointer = nullptr;
};

class WindowsHidPlatform final : public HidPlatform {
    // Cleared before each call, so that a call which succeeds without setting the code (Wine's
    // SetupAPI does that) is not logged with the error of the call before it.
    static void Clear() { ::SetLastError(ERROR_SUCCESS); }
    // The thread's code, taken before anything else can change it.
    void Keep() { lastError_ = ::GetLastError(); }
    // For calls whose result is all they hand back. Calls that also fill a record or a count spell
    // out Clear and Keep, so that the copying back comes after Keep.
    template <typename Call>
    auto Kept(Call call) {
        Clear();
        const auto result = call();
        Keep();
        return result;
    }

public:
    explicit WindowsHidPlatform(WriteLimits limits) : limits_(limits), stalled_(limits.Quiet) {}

    void HidD_GetHidGuid(Guid& hidGuid) override {
        GUID guid{};
        // The system function returns void, which Kept could not store in its result, so the steps
        // stand here one by one.
        Clear();
        ::HidD_GetHidGuid(&guid);
        Keep();
        hidGuid = FromNative(guid);
    }

    Handle SetupDiGetClassDevsA(const Guid& classGuid, const char* enumerator, Handle hwndParent,
                                std::uint32_t flags) override {
        const GUID guid = ToNative(classGuid);
        return FromHandle(
            Kept([&] { return ::SetupDiGetClassDevsA(&guid, enumerator, reinterpret_cast<HWND>(hwndParent), flags); }));
    }

    std::int32_t SetupDiEnumDeviceInterfaces(Handle deviceInfoSet, void* deviceInfoData, const Guid& classGuid,
                                             std::uint32_t memberIndex, DeviceInterfaceData& data) override {
        const GUID guid = ToNative(classGuid);
        SP_DEVICE_INTERFACE_DATA native = ToNative(data);
        Clear();
        const BOOL result = ::SetupDiEnumDeviceInterfaces(
            ToHandle(deviceInfoSet), static_cast<PSP_DEVINFO_DATA>(deviceInfoData), &guid, memberIndex, &native);
        Keep();
        data = FromNative(native);
        return result;
    }

    std::int32_t SetupDiGetDeviceInterfaceDetailA(Handle deviceInfoSet, const DeviceInterfaceData& data,
                                                  std::uint8_t* detail, std::uint32_t detailSize,
                                                  std::uint32_t* requiredSize, void* deviceInfoData) override {
        SP_DEVICE_INTERFACE_DATA native = ToNative(data);
        // A call that stores no size leaves the caller's value as it was.
        DWORD required = requiredSize ? *requiredSize : 0;
        Clear();
        const BOOL result = ::SetupDiGetDeviceInterfaceDetailA(
            ToHandle(deviceInfoSet), &native, reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(detail), detailSize,
            requiredSize ? &required : nullptr, static_cast<PSP_DEVINFO_DATA>(deviceInfoData));
        Keep();
        // Stored whatever the result is: asking for the size with a null detail and size 0 returns
        // false with ERROR_INSUFFICIENT_BUFFER, and the size is exactly what that caller wants.
        if (requiredSize) *requiredSize = required;
        return result;
    }

    std::int32_t SetupDiDestroyDeviceInfoList(Handle deviceInfoSet) override {
        return Kept([&] { return ::SetupDiDestroyDeviceInfoList(ToHandle(deviceInfoSet)); });
    }

    Handle CreateFileA(const char* fileName, std::uint32_t desiredAccess, std::uint32_t shareMode,
                       const SecurityAttributes* security, std::uint32_t creationDisposition,
                       std::uint32_t flagsAndAttributes, Handle templateFile) override {
        NativeSecurity native(security);
        return FromHandle(Kept([&] {
            return ::CreateFileA(fileName, desiredAccess, shareMode, native.Pointer, creationDisposition,
                                 flagsAndAttributes, ToHandle(templateFile));
        }));
    }

    std::int32_t CloseHandle(Handle handle) override {
        const BOOL result = Kept([&] { return ::CloseHandle(ToHandle(handle)); });
        if (result) stalled_.Forget(handle);
        return result;
    }

    std::int32_t HidD_GetAttributes(Handle device, DeviceAttributes& attributes) override {
        // The record goes in as the caller holds it, so a failed call leaves it as it was.
        HIDD_ATTRIBUTES native{attributes.Size, attributes.VendorID, attributes.ProductID, attributes.VersionNumber};
        Clear();
        const BOOLEAN result = ::HidD_GetAttributes(ToHandle(device), &native);
        Keep();
        attributes = DeviceAttributes{native.Size, native.VendorID, native.ProductID, native.VersionNumber};
        return result;
    }

    std::int32_t HidD_GetPreparsedData(Handle device, PreparsedDataHandle& preparsedData) override {
        PHIDP_PREPARSED_DATA data = nullptr;
        Clear();
        const BOOLEAN result = ::HidD_GetPreparsedData(ToHandle(device), &data);
        Keep();
        // Written only on success, so a failed call leaves the caller's handle alone. On success
        // the caller owns the data and must give it back through HidD_FreePreparsedData.
        if (result) preparsedData = reinterpret_cast<PreparsedDataHandle>(data);
        return result;
    }

    std::int32_t HidP_GetCaps(PreparsedDataHandle preparsedData, HidpCaps& capabilities) override {
        HIDP_CAPS native = ToNative(capabilities);
        Clear();
        // This is an NTSTATUS and not a BOOL: success is HIDP_STATUS_SUCCESS, which is not zero,
        // so callers must compare with that value.
        const NTSTATUS status = ::HidP_GetCaps(ToPreparsed(preparsedData), &native);
        Keep();
        capabilities = FromNative(native);
        return status;
    }

    std::int32_t HidP_GetValueCaps(HidpReportType reportType, std::uint8_t* valueCaps, std::uint16_t& valueCapsLength,
                                   PreparsedDataHandle preparsedData) override {
        // The records go through a buffer aligned for them; the caller's may be bytes anywhere.
        std::vector<HIDP_VALUE_CAPS> records(valueCapsLength);
        USHORT length = valueCapsLength;
        Clear();
        const NTSTATUS status =
            ::HidP_GetValueCaps(static_cast<HIDP_REPORT_TYPE>(reportType), records.empty() ? nullptr : records.data(),
                                &length, ToPreparsed(preparsedData));
        Keep();
        if (length > records.size()) length = static_cast<USHORT>(records.size());
        if (valueCaps && length > 0) std::memcpy(valueCaps, records.data(), length * sizeof(HIDP_VALUE_CAPS));
        valueCapsLength = length;
        return status;
    }

    std::int32_t HidD_FreePreparsedData(PreparsedDataHandle preparsedData) override {
        return Kept([&] { return ::HidD_FreePreparsedData(ToPreparsed(preparsedData)); });
    }

    Handle CreateEventA(const SecurityAttributes* security, std::int32_t manualReset, std::int32_t initialState,
                        const char* name) override {
        NativeSecurity native(security);
        return FromHandle(Kept([&] { return ::CreateEventA(native.Pointer, manualReset, initialState, name); }));
    }

    std::int32_t WriteFile(Handle file, const std::uint8_t* buffer, std::uint32_t length, std::uint32_t* bytesWritten,
                           Overlapped* overlapped) override {
        // Within the quiet time after a write that was cancelled, as the system would fail it.
        if (stalled_.Refuse(file, StalledHandles::Clock::now())) {
            if (bytesWritten) *bytesWritten = 0;
            lastError_ = ERROR_OPERATION_ABORTED;
            return FALSE;
        }
        DWORD written = bytesWritten ? *bytesWritten : 0;
        // The record is the system's own layout (checked in WindowsRecords.h) and stays the
        // caller's for as long as an overlapped write may use it. An overlapped write returns at
        // once; a synchronous one is cancelled when the device has not taken it in time.
        BOOL result = FALSE;
        {
            windows::WriteWatchdog watchdog(limits_.Wait);
            Clear();
            result = ::WriteFile(ToHandle(file), buffer, length, bytesWritten ? &written : nullptr,
                                 reinterpret_cast<LPOVERLAPPED>(overlapped));
            Keep();
            watchdog.Returned();
            if (watchdog.Cancelled() && !result) stalled_.Stalled(file, StalledHandles::Clock::now());
        }
        if (bytesWritten) *bytesWritten = written;
        return result;
    }

    std::uint32_t FormatMessageA(std::uint32_t flags, const void* source, std::uint32_t messageId,
                                 std::uint32_t languageId, char* buffer, std::uint32_t size, void* arguments) override {
        // A buffer the system allocates would be the caller's to free with LocalFree, which this
        // interface does not offer.
        if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
            lastError_ = ERROR_INVALID_PARAMETER;
            return 0;
        }
        return Kept([&] {
            return ::FormatMessageA(flags, source, messageId, languageId, buffer, size,
                                    static_cast<va_list*>(arguments));
        });
    }

    std::uint32_t GetLastError() const override { return lastError_; }

private:
    std::uint32_t lastError_ = 0;
    WriteLimits limits_;
    StalledHandles stalled_;
};

}  // namespace

std::unique_ptr<HidPlatform> CreateWindowsHidPlatform(WriteLimits limits) {
    return std::make_unique<WindowsHidPlatform>(limits);
}

}  // namespace qelt::platform
