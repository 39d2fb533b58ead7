/*
 * Searches the system's HID interfaces for the controller by vendor and product ID, and opens it.
 * FindTheHid walks the list one index at a time and hands each entry to ExamineCandidate, which
 * gets the path through ReadInterfaceDetail, opens it and compares the IDs. The steps pass their
 * results through the shared state_ record, so their order matters: size before path, path before
 * open, open before attributes. After a match, the capabilities are read and a second handle is
 * opened for overlapped reads.
 */
#include "device/DeviceLink.h"
#include "device/LogFormat.h"
#include "protocol/ControllerProtocol.h"

#include <algorithm>

namespace qelt::device {

using namespace platform;
using protocol::TargetProductId;
using protocol::TargetVendorId;

namespace {
// The path starts right behind cbSize, so this is both the count of header bytes to fill in and
// the offset of the path.
constexpr std::uint32_t DetailHeaderBytes = sizeof(DeviceInterfaceDetailHeader::cbSize);
constexpr std::uint32_t ReadWrite = GENERIC_READ | GENERIC_WRITE;
constexpr std::uint32_t ShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
// No device path comes near this; a larger reported size is a misbehaving backend, not a path to read.
constexpr std::uint32_t MaxInterfaceDetailSize = 64 * 1024;
}  // namespace

bool DeviceLink::FindTheHid() {
    DeviceState& s = state_;
    s.LastDeviceReached = false;
    s.DeviceDetected = false;
    // Set before the loop because both opens and the read event are given this record; the final 1
    // makes their handles inheritable.
    s.HandleSecurity = SecurityAttributes{sizeof(SecurityAttributes), nullptr, 1};
    accessDenied_ = false;

    Guid hidGuid;
    // This call returns no result, so the log form without one is used and ApiResult keeps its
    // earlier value.
    LoggedCall("GetHidGuid", [&] { platform_.HidD_GetHidGuid(hidGuid); });
    AddLine("  GUID for system HIDs: " + GuidText(hidGuid));

    LoggedCall(s.DeviceInfoSet, "SetupDiClassDevs", [&] {
        return platform_.SetupDiGetClassDevsA(hidGuid, nullptr, 0, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    });

    // Enumeration indexes count up from 0 until the system reports no further entry, so at least
    // one enumeration call is made even with no device present.
    std::int32_t memberIndex = 0;
    do {
        s.DeviceInterface.cbSize = sizeof(DeviceInterfaceData);
        LoggedCall(s.ApiResult, "SetupDiEnumDeviceInterfaces", [&] {
            return platform_.SetupDiEnumDeviceInterfaces(s.DeviceInfoSet, nullptr, hidGuid,
                                                         static_cast<std::uint32_t>(memberIndex), s.DeviceInterface);
        });
        // The end of the list and any other failure end the search alike.
        if (s.ApiResult == 0)
            s.LastDeviceReached = true;
        else
            ExamineCandidate(memberIndex);
        ++memberIndex;
    } while (!s.LastDeviceReached && !s.DeviceDetected);

    // The set can go before the second open below, since that open needs only DevicePath, which is
    // the link's own copy.
    LoggedCall(s.ApiResult, "DestroyDeviceInfoList",
               [&] { return platform_.SetupDiDestroyDeviceInfoList(s.DeviceInfoSet); });

    if (!s.DeviceDetected) {
        AddLine(" Device not found.");
        if (accessDenied_)
            AddLine(
                "  The controller is present but cannot be opened (permission denied): "
                "install the udev rule, see the README section \"Device access\".");
        return false;
    }
    accessDenied_ = false;  // a refused interface before the one that opened is no news
    // Needs HIDHandle, which ExamineCandidate leaves open on a match.
    ReadDeviceCapabilities();
    // Overlapped mode is fixed when a handle is opened, so reads get their own handle beside the
    // plain one used for writes.
    LoggedCall(s.ReadHandle, "CreateFile, ReadHandle", [&] {
        return platform_.CreateFileA(s.DevicePath.c_str(), ReadWrite, ShareReadWrite, &s.HandleSecurity, OPEN_EXISTING,
                                     FILE_FLAG_OVERLAPPED, 0);
    });
    AddLine("  Returned handle: " + HandleHex(s.ReadHandle) + "h");
    PrepareReadOverlap();
    return true;
}

void DeviceLink::ExamineCandidate(std::int32_t memberIndex) {
    DeviceState& s = state_;
    const Guid& guid = s.DeviceInterface.InterfaceClassGuid;
    AddLine("  DeviceInfoSet for device #" + Decimal(memberIndex) + ": ");
    AddLine("  cbSize = " + Decimal(s.DeviceInterface.cbSize));
    AddLine("  InterfaceClassGuid.Data1 = " + Hex(guid.Data1));
    AddLine("  InterfaceClassGuid.Data2 = " + Hex(guid.Data2));
    AddLine("  InterfaceClassGuid.Data3 = " + Hex(guid.Data3));
    AddLine("  Flags = " + Hex(s.DeviceInterface.Flags));

    // The size query fails by design ("too small") while it stores the size; a failure that stores
    // nothing leaves the previous candidate's size in place.
    LoggedCall(s.ApiResult, "SetupDiGetDeviceInterfaceDetail", [&] {
        // A null buffer of length 0 asks for the size alone, which ReadInterfaceDetail then uses
        // to allocate its buffer.
        return platform_.SetupDiGetDeviceInterfaceDetailA(s.DeviceInfoSet, s.DeviceInterface, nullptr, 0,
                                                          &s.InterfaceDetailSize, nullptr);
    });
    AddLine("  (OK to say too small)");
    AddLine("  Required buffer size for the data: " + Decimal(s.InterfaceDetailSize));

    ReadInterfaceDetail();
    AddLine("  Device pathname: ");
    AddLine("    " + s.DevicePath);

    LoggedCall(s.HIDHandle, "CreateFile", [&] {
        return platform_.CreateFileA(s.DevicePath.c_str(), ReadWrite, ShareReadWrite, &s.HandleSecurity, OPEN_EXISTING,
                                     0, 0);
    });
    AddLine("  Returned handle: " + HandleHex(s.HIDHandle) + "h");
    // Asked only after the open's error code has been kept and logged, so this query cannot
    // disturb that code. One refused controller is enough to set the flag for the whole search,
    // whatever later candidates do.
    if (s.HIDHandle == InvalidHandleValue &&
        platform_.OpenDeniedFor(s.DevicePath.c_str(), TargetVendorId, TargetProductId))
        accessDenied_ = true;

    // The record is not cleared: after a failed read it still shows what it held before.
    s.DeviceAttributes.Size = sizeof(DeviceAttributes);
    LoggedCall(s.ApiResult, "HidD_GetAttributes",
               [&] { return platform_.HidD_GetAttributes(s.HIDHandle, s.DeviceAttributes); });
    AddLine(s.ApiResult != 0 ? "  HIDD_ATTRIBUTES structure filled without error."
                             : "  Error in filling HIDD_ATTRIBUTES structure.");
    AddLine("  Structure size: " + Decimal(s.DeviceAttributes.Size));
    AddLine("  Vendor ID: " + Hex(s.DeviceAttributes.VendorID));
    AddLine("  Product ID: " + Hex(s.DeviceAttributes.ProductID));
    AddLine("  Version Number: " + Hex(s.DeviceAttributes.VersionNumber));

    // Both IDs must match, as a vendor ID alone is shared by that maker's other products.
    if (s.DeviceAttributes.VendorID == TargetVendorId && s.DeviceAttributes.ProductID == TargetProductId) {
        AddLine("  My device detected");
        s.DeviceDetected = true;
        // Returns ahead of the CloseHandle below, so the matching handle stays open for the
        // capability calls and the reports.
        return;
    }
    // Closed even when the open failed; the value left behind is never used again.
    s.DeviceDetected = false;
    LoggedCall(s.ApiResult, "CloseHandle", [&] { return platform_.CloseHandle(s.HIDHandle); });
}

// Reads the candidate's path into DevicePath through a buffer one byte larger than the size reported.
void DeviceLink::ReadInterfaceDetail() {
    DeviceState& s = state_;
    s.MyDeviceInterfaceDetailData.cbSize = sizeof(DeviceInterfaceDetailHeader);
    // Cleared first so that a candidate refused below leaves an empty path and not the previous
    // candidate's, which the caller would otherwise open again.
    s.DevicePath.clear();
    if (s.InterfaceDetailSize > MaxInterfaceDetailSize) {
        s.InterfaceDetailBytes.clear();
        // The buffer is sized in the condition itself, then checked for room for the header. With
        // a four-byte header, a reported size of 2 gives 3 bytes and is refused, while 3 gives 4
        // bytes and passes with an empty path.
        AddLine("  Detail data size too large; candidate skipped.");
    } else if (s.InterfaceDetailBytes.assign(std::size_t(s.InterfaceDetailSize) + 1, 0);
               s.InterfaceDetailBytes.size() < DetailHeaderBytes) {
        AddLine("  Detail data too short for its header; candidate skipped.");
    } else {
        const std::uint32_t cbSize = s.MyDeviceInterfaceDetailData.cbSize;
        // Writes cbSize lowest byte first, as Windows lays out integers: a value of 8 becomes 8,
        // 0, 0, 0. The system checks this field before it fills in the rest.
        for (std::uint32_t i = 0; i < DetailHeaderBytes; ++i)
            s.InterfaceDetailBytes[i] = static_cast<std::uint8_t>(cbSize >> (8 * i));
        LoggedCall(s.ApiResult, " Result of second call: ", [&] {
            // The length passed is the reported size, one less than the buffer holds, so the extra
            // zero byte at the end stays outside what the call may fill.
            return platform_.SetupDiGetDeviceInterfaceDetailA(s.DeviceInfoSet, s.DeviceInterface,
                                                              s.InterfaceDetailBytes.data(), s.InterfaceDetailSize,
                                                              &s.InterfaceDetailSize, nullptr);
        });
        const auto pathStart = s.InterfaceDetailBytes.begin() + DetailHeaderBytes;
        // Copies up to the first zero byte or the buffer's end, so a path without a terminator
        // cannot run past the buffer.
        s.DevicePath.assign(pathStart, std::find(pathStart, s.InterfaceDetailBytes.end(), 0));
    }
    AddLine("  MyDeviceInterfaceDetailData.cbSize: " + Decimal(s.MyDeviceInterfaceDetailData.cbSize));
}

}  // namespace qelt::device
