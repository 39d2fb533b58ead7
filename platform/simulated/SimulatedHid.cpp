#include "platform/simulated/SimulatedHid.h"

#include "platform/ErrorText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace qelt::platform {

namespace {
constexpr std::size_t EventIndex = std::numeric_limits<std::size_t>::max();
constexpr std::uint32_t DetailHeaderBytes = sizeof(DeviceInterfaceDetailHeader::cbSize);

std::uint32_t RequiredDetailSize(const SimulatedInterface& device) {
    return static_cast<std::uint32_t>(DetailHeaderBytes + device.Path.size() + 1);
}
}  // namespace

SimulatedHid::SimulatedHid(std::vector<SimulatedInterface> interfaces) : interfaces_(std::move(interfaces)) {}

// Counts device handles and leaves events out, so an event still open does not show up here.
int SimulatedHid::OpenHandles() const {
    return static_cast<int>(std::count_if(openHandles_.begin(), openHandles_.end(),
                                          [](const auto& entry) { return entry.second != EventIndex; }));
}

// Gives null for a handle that is unknown, closed or an event. The pointer refers into interfaces_
// and is good only while that list is unchanged.
const SimulatedInterface* SimulatedHid::DeviceOf(Handle handle) const {
    auto found = openHandles_.find(handle);
    if (found == openHandles_.end() || found->second >= interfaces_.size()) return nullptr;
    return &interfaces_[found->second];
}

std::int32_t SimulatedHid::Fail(std::uint32_t error) {
    lastError_ = error;
    return 0;
}

std::int32_t SimulatedHid::Succeed() {
    lastError_ = 0;
    return 1;
}

void SimulatedHid::HidD_GetHidGuid(Guid& hidGuid) {
    calls_.push_back("HidD_GetHidGuid");
    hidGuid = HidGuid;
    lastError_ = 0;
}

Handle SimulatedHid::SetupDiGetClassDevsA(const Guid& classGuid, const char*, Handle, std::uint32_t flags) {
    calls_.push_back("SetupDiGetClassDevsA");
    // Only the interface form of the call is simulated.
    const std::uint32_t error = ClassDevsError != 0 ? ClassDevsError : (flags & DIGCF_DEVICEINTERFACE) ? 0 : EINVAL;
    if (error != 0) {
        lastError_ = error;
        return InvalidHandleValue;
    }
    Handle set = nextHandle_++;
    infoSets_[set] = classGuid;
    lastError_ = 0;
    return set;
}

std::int32_t SimulatedHid::SetupDiEnumDeviceInterfaces(Handle deviceInfoSet, void*, const Guid& classGuid,
                                                       std::uint32_t memberIndex, DeviceInterfaceData& data) {
    calls_.push_back("SetupDiEnumDeviceInterfaces");
    ++enumerationCalls_;
    auto set = infoSets_.find(deviceInfoSet);
    if (set == infoSets_.end()) return Fail(EBADF);
    if (data.cbSize != sizeof(DeviceInterfaceData)) return Fail(EINVAL);
    std::uint32_t member = 0;
    for (std::size_t i = 0; i < interfaces_.size(); ++i) {
        const SimulatedInterface& device = interfaces_[i];
        if (device.InterfaceClassGuid != set->second || device.InterfaceClassGuid != classGuid) continue;
        if (member++ != memberIndex) continue;
        data.InterfaceClassGuid = device.InterfaceClassGuid;
        data.Flags = device.Flags;
        data.Reserved = i + 1;  // tells the detail call which interface is meant
        return Succeed();
    }
    return Fail(ENODATA);
}

std::int32_t SimulatedHid::SetupDiGetDeviceInterfaceDetailA(Handle deviceInfoSet, const DeviceInterfaceData& data,
                                                            std::uint8_t* detail, std::uint32_t detailSize,
                                                            std::uint32_t* requiredSize, void*) {
    calls_.push_back("SetupDiGetDeviceInterfaceDetailA");
    if (infoSets_.find(deviceInfoSet) == infoSets_.end()) return Fail(EBADF);
    if (data.Reserved == 0 || data.Reserved > interfaces_.size()) return Fail(EINVAL);
    const SimulatedInterface& device = interfaces_[data.Reserved - 1];
    const std::uint32_t needed = RequiredDetailSize(device);

    if (detail == nullptr) {
        if (detailSize != 0) return Fail(EINVAL);
        if (device.SizeQueryStoresNothing) return Fail(EIO);
        if (requiredSize) *requiredSize = device.ReportedDetailSize.value_or(needed);
        return Fail(ENOBUFS);
    }
    if (device.DetailReadError != 0) return Fail(device.DetailReadError);
    if (detailSize < DetailHeaderBytes) return Fail(EINVAL);
    const std::uint32_t cbSize = detail[0] | detail[1] << 8 | detail[2] << 16 | std::uint32_t(detail[3]) << 24;
    if (cbSize != sizeof(DeviceInterfaceDetailHeader)) return Fail(EINVAL);
    if (requiredSize) *requiredSize = needed;
    if (detailSize < needed) return Fail(ENOBUFS);
    std::memcpy(detail + DetailHeaderBytes, device.Path.c_str(), device.Path.size() + 1);
    return Succeed();
}

std::int32_t SimulatedHid::SetupDiDestroyDeviceInfoList(Handle deviceInfoSet) {
    calls_.push_back("SetupDiDestroyDeviceInfoList");
    if (infoSets_.erase(deviceInfoSet) == 0) return Fail(EBADF);
    return Succeed();
}

Handle SimulatedHid::CreateFileA(const char* fileName, std::uint32_t desiredAccess, std::uint32_t shareMode,
                                 const SecurityAttributes* security, std::uint32_t creationDisposition,
                                 std::uint32_t flagsAndAttributes, Handle) {
    calls_.push_back("CreateFileA");
    OpenCall call{fileName ? fileName : "", desiredAccess,       shareMode, security ? security->nLength : 0,
                  creationDisposition,      flagsAndAttributes, InvalidHandleValue};

    auto device = std::find_if(interfaces_.begin(), interfaces_.end(),
                               [&](const SimulatedInterface& d) { return !d.Path.empty() && d.Path == call.Path; });
    std::uint32_t error = 0;
    if (device == interfaces_.end())
        error = ENOENT;
    else if (device->OpenError != 0)
        error = device->OpenError;
    else if ((flagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0)
        error = device->OverlappedOpenError;
    if (device != interfaces_.end()) lastOpenDenied_[call.Path] = error == EACCES || error == EPERM;

    if (error != 0) {
        lastError_ = error;
    } else {
        call.Result = nextHandle_++;
        openHandles_[call.Result] = static_cast<std::size_t>(device - interfaces_.begin());
        everOpened_[call.Result] = true;
        lastError_ = 0;
    }
    opens_.push_back(call);
    return call.Result;
}

// Closes files and events alike. A preparsed-data handle is not in openHandles_ and gets EBADF.
std::int32_t SimulatedHid::CloseHandle(Handle handle) {
    calls_.push_back("CloseHandle");
    closeArguments_.push_back(handle);
    if (openHandles_.erase(handle) == 0) {
        // Separates a second close of a real handle from the close of a number that was not issued
        // as a file or event.
        if (everOpened_.count(handle)) ++closeOfClosed_;
        return Fail(EBADF);
    }
    return Succeed();
}

std::int32_t SimulatedHid::HidD_GetAttributes(Handle device, DeviceAttributes& attributes) {
    calls_.push_back("HidD_GetAttributes");
    const SimulatedInterface* found = DeviceOf(device);
    if (!found) return Fail(EBADF);
    // An injected error returns before any field is written, so the caller's attributes stay
    // untouched.
    if (found->AttributesError != 0) return Fail(found->AttributesError);
    attributes.VendorID = found->VendorID;
    attributes.ProductID = found->ProductID;
    attributes.VersionNumber = found->VersionNumber;
    return Succeed();
}

std::int32_t SimulatedHid::HidD_GetPreparsedData(Handle device, PreparsedDataHandle& preparsedData) {
    calls_.push_back("HidD_GetPreparsedData");
    const SimulatedInterface* found = DeviceOf(device);
    if (!found) return Fail(EBADF);
    if (found->PreparsedDataError != 0) return Fail(found->PreparsedDataError);
    preparsedData = nextHandle_++;
    // Maps to the interface and not to the file handle, so preparsed data remains usable after the
    // file is closed.
    preparsed_[preparsedData] = openHandles_.at(device);
    return Succeed();
}

// The parser calls answer through their status and leave the last-error code alone.
std::int32_t SimulatedHid::HidP_GetCaps(PreparsedDataHandle preparsedData, HidpCaps& capabilities) {
    calls_.push_back("HidP_GetCaps");
    auto found = preparsed_.find(preparsedData);
    if (found == preparsed_.end() || found->second >= interfaces_.size()) return HIDP_STATUS_INVALID_PREPARSED_DATA;
    capabilities = interfaces_[found->second].Caps;
    return HIDP_STATUS_SUCCESS;
}

std::int32_t SimulatedHid::HidP_GetValueCaps(HidpReportType reportType, std::uint8_t* valueCaps,
                                             std::uint16_t& valueCapsLength, PreparsedDataHandle preparsedData) {
    calls_.push_back("HidP_GetValueCaps");
    auto found = preparsed_.find(preparsedData);
    if (found == preparsed_.end() || found->second >= interfaces_.size()) return HIDP_STATUS_INVALID_PREPARSED_DATA;
    const std::uint16_t available = reportType == HidP_Input ? interfaces_[found->second].InputValueCapRecords : 0;
    const std::uint16_t given = valueCaps ? std::min(valueCapsLength, available) : 0;
    if (given > 0) std::memset(valueCaps, 0, std::size_t(given) * HidpValueCapsSize);
    const bool tooSmall = valueCapsLength < available;
    valueCapsLength = given;
    return tooSmall ? HIDP_STATUS_BUFFER_TOO_SMALL : HIDP_STATUS_SUCCESS;
}

std::int32_t SimulatedHid::HidD_FreePreparsedData(PreparsedDataHandle preparsedData) {
    calls_.push_back("HidD_FreePreparsedData");
    // Erasing the entry makes a second free of the same data fail with EBADF.
    if (preparsed_.erase(preparsedData) == 0) return Fail(EBADF);
    return Succeed();
}

Handle SimulatedHid::CreateEventA(const SecurityAttributes*, std::int32_t, std::int32_t, const char*) {
    calls_.push_back("CreateEventA");
    if (CreateEventError != 0) return Fail(CreateEventError);
    Handle event = nextHandle_++;
    openHandles_[event] = EventIndex;
    everOpened_[event] = true;
    lastError_ = 0;
    return event;
}

std::int32_t SimulatedHid::WriteFile(Handle file, const std::uint8_t* buffer, std::uint32_t length,
                                     std::uint32_t* bytesWritten, Overlapped* overlapped) {
    calls_.push_back("WriteFile");
    const SimulatedInterface* device = DeviceOf(file);
    if (!device) return Fail(EBADF);
    if (bytesWritten) *bytesWritten = 0;
    if (buffer == nullptr && length != 0) return Fail(EINVAL);
    // A handle opened for overlapped access needs an overlapped record.
    auto open = std::find_if(opens_.rbegin(), opens_.rend(), [&](const OpenCall& c) { return c.Result == file; });
    if (overlapped == nullptr && open != opens_.rend() && (open->FlagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0)
        return Fail(EINVAL);
    if (device->WriteError != 0) return Fail(device->WriteError);

    const std::uint32_t written = std::min(length, device->ShortWrite.value_or(length));
    WrittenReport report{device->Path, std::vector<std::uint8_t>(buffer, buffer + written)};
    if (bytesWritten) *bytesWritten = written;
    reports_.push_back(report);
    lastError_ = 0;
    if (OnReport) OnReport(report.Path, report.Bytes);
    return 1;
}

std::uint32_t SimulatedHid::FormatMessageA(std::uint32_t flags, const void*, std::uint32_t messageId, std::uint32_t,
                                           char* buffer, std::uint32_t size, void*) {
    calls_.push_back("FormatMessageA");
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0) return static_cast<std::uint32_t>(Fail(EINVAL));
    const std::uint32_t stored = FormatSystemMessage(messageId, buffer, size);
    // errno has no "message not found"; ENOENT (no such entry) is the nearest the real backend stores.
    lastError_ = stored == 0 ? ENOENT : 0;
    return stored;
}

// True when the latest open of this path ended in EACCES or EPERM and a listed interface has the
// path together with both IDs. A null path, or one not yet opened, gives false.
bool SimulatedHid::OpenDeniedFor(const char* path, std::uint16_t vendorId, std::uint16_t productId) {
    if (path == nullptr) return false;
    auto denied = lastOpenDenied_.find(path);
    if (denied == lastOpenDenied_.end() || !denied->second) return false;
    return std::any_of(interfaces_.begin(), interfaces_.end(), [&](const SimulatedInterface& d) {
        return d.Path == path && d.VendorID == vendorId && d.ProductID == productId;
    });
}

}  // namespace qelt::platform
