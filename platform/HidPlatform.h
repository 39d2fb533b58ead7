// The narrow system interface the device link talks through: the SetupAPI, HID and kernel calls it needs.
#pragma once

#include "platform/HidTypes.h"

#include <cstdint>

namespace qelt::platform {

// Each backend keeps the semantics the device link relies on:
// - every call stores the thread's last-error code, read back with GetLastError();
//   a call that succeeds stores 0 unless said otherwise;
// - BOOL results are nonzero on success;
// - error codes are the backend's system codes (errno values on Linux) and
//   FormatMessageA turns them into the system's text, ended by CR LF.
class HidPlatform {
public:
    virtual ~HidPlatform() = default;

    // Fills in the HID interface class GUID.
    virtual void HidD_GetHidGuid(Guid& hidGuid) = 0;

    // Returns a device information set of the present interfaces of the class, or InvalidHandleValue.
    virtual Handle SetupDiGetClassDevsA(const Guid& classGuid, const char* enumerator, Handle hwndParent,
                                        std::uint32_t flags) = 0;

    // Fills `data` for member `memberIndex`; 0 past the last member (and on any error).
    // Fails when data.cbSize is not sizeof(DeviceInterfaceData).
    virtual std::int32_t SetupDiEnumDeviceInterfaces(Handle deviceInfoSet, void* deviceInfoData, const Guid& classGuid,
                                                     std::uint32_t memberIndex, DeviceInterfaceData& data) = 0;

    // With detail == nullptr and detailSize == 0: stores the size needed in *requiredSize and fails
    // as "buffer too small". With a buffer whose first four bytes hold cbSize == sizeof(DeviceInterfaceDetailHeader):
    // writes the path from byte 4 on, ended by a zero byte; fails when detailSize is too small.
    virtual std::int32_t SetupDiGetDeviceInterfaceDetailA(Handle deviceInfoSet, const DeviceInterfaceData& data,
                                                          std::uint8_t* detail, std::uint32_t detailSize,
                                                          std::uint32_t* requiredSize, void* deviceInfoData) = 0;

    virtual std::int32_t SetupDiDestroyDeviceInfoList(Handle deviceInfoSet) = 0;

    // Opens a device path; InvalidHandleValue on failure.
    virtual Handle CreateFileA(const char* fileName, std::uint32_t desiredAccess, std::uint32_t shareMode,
                               const SecurityAttributes* security, std::uint32_t creationDisposition,
                               std::uint32_t flagsAndAttributes, Handle templateFile) = 0;

    virtual std::int32_t CloseHandle(Handle handle) = 0;

    // Fills VendorID, ProductID and VersionNumber; leaves the record untouched on failure.
    virtual std::int32_t HidD_GetAttributes(Handle device, DeviceAttributes& attributes) = 0;

    virtual std::int32_t HidD_GetPreparsedData(Handle device, PreparsedDataHandle& preparsedData) = 0;

    // Status results (HIDP_STATUS_*); they still store the last-error code, which then says nothing of the status.
    virtual std::int32_t HidP_GetCaps(PreparsedDataHandle preparsedData, HidpCaps& capabilities) = 0;
    // `valueCaps` has room for `valueCapsLength` records of HidpValueCapsSize bytes; on return
    // `valueCapsLength` holds the number of records written.
    virtual std::int32_t HidP_GetValueCaps(HidpReportType reportType, std::uint8_t* valueCaps,
                                           std::uint16_t& valueCapsLength, PreparsedDataHandle preparsedData) = 0;

    virtual std::int32_t HidD_FreePreparsedData(PreparsedDataHandle preparsedData) = 0;

    // Returns an event handle, or 0 on failure.
    virtual Handle CreateEventA(const SecurityAttributes* security, std::int32_t manualReset, std::int32_t initialState,
                                const char* name) = 0;

    // Synchronous write of `length` bytes; *bytesWritten holds the count written.
    virtual std::int32_t WriteFile(Handle file, const std::uint8_t* buffer, std::uint32_t length,
                                   std::uint32_t* bytesWritten, Overlapped* overlapped) = 0;

    // Copies the system text for `messageId` into `buffer` (at most size - 1 characters and a zero);
    // returns the characters stored without the zero, 0 when there is no text.
    virtual std::uint32_t FormatMessageA(std::uint32_t flags, const void* source, std::uint32_t messageId,
                                         std::uint32_t languageId, char* buffer, std::uint32_t size,
                                         void* arguments) = 0;

    // The last-error code stored by the most recent call.
    virtual std::uint32_t GetLastError() const = 0;

    // Beyond the Windows calls, for a clear hint to the user: true when the last CreateFileA on `path`
    // failed for want of access rights and the system describes that interface as vendorId:productId.
    // Makes no call that changes the last-error code.
    virtual bool OpenDeniedFor(const char* path, std::uint16_t vendorId, std::uint16_t productId) {
        (void)path, (void)vendorId, (void)productId;
        return false;
    }
};

}  // namespace qelt::platform
