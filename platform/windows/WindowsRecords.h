// The platform records beside the system's own: the same layout in either process width, and the copies between them.
#pragma once

#include "platform/HidTypes.h"
#include "platform/windows/WindowsHeaders.h"

#include <cstddef>
#include <cstring>
#include <iterator>

namespace qelt::platform {

// The 32-bit and 64-bit sizes differ only through the pointer-sized Reserved: 24 bytes precede it
// in both, which makes 28 or 32 in all.
static_assert(sizeof(DeviceInterfaceData) == sizeof(SP_DEVICE_INTERFACE_DATA));
static_assert(offsetof(DeviceInterfaceData, Reserved) == offsetof(SP_DEVICE_INTERFACE_DATA, Reserved));
// The caller's byte buffer is cast to this record, not copied, so size and path offset must both
// agree. The path starts at byte 4 in either width, while the size is 5 in 32-bit and 8 in 64-bit
// processes.
static_assert(sizeof(DeviceInterfaceDetailHeader) == sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A));
static_assert(offsetof(DeviceInterfaceDetailHeader, DevicePath) ==
              offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath));
static_assert(sizeof(SecurityAttributes) == sizeof(SECURITY_ATTRIBUTES));
static_assert(sizeof(DeviceAttributes) == sizeof(HIDD_ATTRIBUTES));
static_assert(sizeof(HidpCaps) == sizeof(HIDP_CAPS));
// The last field's offset shows that the fields before it take up the same room; their order is
// not checked, and CopyCaps does not depend on it because it copies by name.
static_assert(offsetof(HidpCaps, NumberFeatureDataIndices) == offsetof(HIDP_CAPS, NumberFeatureDataIndices));
// HidP_GetValueCaps copies whole system records into the caller's bytes, so callers step through
// them by this size.
static_assert(HidpValueCapsSize == sizeof(HIDP_VALUE_CAPS));
// An overlapped write gets the caller's own record through a cast, since Windows may still write
// to it after the call has returned. A converted copy would be gone by then.
static_assert(sizeof(Overlapped) == sizeof(OVERLAPPED));
static_assert(offsetof(Overlapped, Offset) == offsetof(OVERLAPPED, Offset));
static_assert(offsetof(Overlapped, hEvent) == offsetof(OVERLAPPED, hEvent));

inline GUID ToNative(const Guid& guid) {
    GUID native{guid.Data1, guid.Data2, guid.Data3, {}};
    // GUID holds Data4 as a plain array, which cannot be assigned, so its 8 bytes are copied.
    std::memcpy(native.Data4, guid.Data4.data(), sizeof native.Data4);
    return native;
}

inline Guid FromNative(const GUID& native) {
    Guid guid{native.Data1, native.Data2, native.Data3, {}};
    std::memcpy(guid.Data4.data(), native.Data4, sizeof native.Data4);
    return guid;
}

inline SP_DEVICE_INTERFACE_DATA ToNative(const DeviceInterfaceData& data) {
    // cbSize is passed on as the caller set it, not filled in, so Windows is the one to judge a
    // wrong size.
    return SP_DEVICE_INTERFACE_DATA{data.cbSize, ToNative(data.InterfaceClassGuid), data.Flags, data.Reserved};
}

inline DeviceInterfaceData FromNative(const SP_DEVICE_INTERFACE_DATA& native) {
    return DeviceInterfaceData{native.cbSize, FromNative(native.InterfaceClassGuid), native.Flags, native.Reserved};
}

// The counts after the reserved run, in their order in both records.
template <typename From, typename To>
void CopyCaps(const From& from, To& to) {
    // One template serves both directions, so a field left out here is lost both to and from
    // Windows.
    to.Usage = from.Usage;
    to.UsagePage = from.UsagePage;
    to.InputReportByteLength = from.InputReportByteLength;
    to.OutputReportByteLength = from.OutputReportByteLength;
    to.FeatureReportByteLength = from.FeatureReportByteLength;
    for (std::size_t i = 0; i < std::size(to.Reserved); ++i) to.Reserved[i] = from.Reserved[i];
    to.NumberLinkCollectionNodes = from.NumberLinkCollectionNodes;
    to.NumberInputButtonCaps = from.NumberInputButtonCaps;
    to.NumberInputValueCaps = from.NumberInputValueCaps;
    to.NumberInputDataIndices = from.NumberInputDataIndices;
    to.NumberOutputButtonCaps = from.NumberOutputButtonCaps;
    to.NumberOutputValueCaps = from.NumberOutputValueCaps;
    to.NumberOutputDataIndices = from.NumberOutputDataIndices;
    to.NumberFeatureButtonCaps = from.NumberFeatureButtonCaps;
    to.NumberFeatureValueCaps = from.NumberFeatureValueCaps;
    to.NumberFeatureDataIndices = from.NumberFeatureDataIndices;
}

inline HIDP_CAPS ToNative(const HidpCaps& caps) {
    HIDP_CAPS native{};
    CopyCaps(caps, native);
    return native;
}

inline HidpCaps FromNative(const HIDP_CAPS& native) {
    HidpCaps caps;
    CopyCaps(native, caps);
    return caps;
}

}  // namespace qelt::platform
