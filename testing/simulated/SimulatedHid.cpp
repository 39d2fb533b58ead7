/*
 * Answers HID platform calls from a list of scripted interfaces and records what the caller did.
 * An open finds an interface by path and maps a new handle to its index; later calls go from
 * handle to index to interface, and from there to the scripted data or the injected error.
 * Preparsed data has its own map to the same indices. Handles, events and preparsed data draw
 * their numbers from one counter, so a number is not handed out twice. Each call is logged before
 * it can fail.
 */
#include "testing/simulated/SimulatedHid.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace qelt::platform {

namespace {
// Stands for an event in openHandles_. No list is long enough to reach this index, so the range
// check in DeviceOf turns events away without a test of their own.
constexpr std::size_t EventIndex = std::numeric_limits<std::size_t>::max();
}  // namespace

SimulatedHid::SimulatedHid(std::vector<SimulatedInterface> interfaces) : interfaces_(std::move(interfaces)) {}

// Events share the map with devices but are left out: two open devices and one event give 2.
int SimulatedHid::OpenHandles() const {
    return static_cast<int>(std::count_if(openHandles_.begin(), openHandles_.end(),
                                          [](const auto& entry) { return entry.second != EventIndex; }));
}

const SimulatedInterface* SimulatedHid::DeviceOf(Handle handle) const {
    auto found = openHandles_.find(handle);
    if (found == openHandles_.end() || found->second >= interfaces_.size()) return nullptr;
    return &interfaces_[found->second];
}

// Adds to the same list the overrides here push to directly. The count compares the stored
// std::string, because == on two char pointers would compare addresses.
void SimulatedHid::Called(const char* name) {
    calls_.push_back(name);
    if (calls_.back() == "SetupDiEnumDeviceInterfaces") ++enumerationCalls_;
}

// Keeps the order of interfaces_ and stores each position as the member's key, which SizeQuery and
// DetailReadError use to get back to the interface. If the second of three interfaces has another
// class, the keys are 0 and 2.
std::uint32_t SimulatedHid::PresentInterfaces(const Guid& classGuid, std::vector<SetMember>& members) {
    if (ClassDevsError != 0) return ClassDevsError;
    for (std::size_t i = 0; i < interfaces_.size(); ++i)
        if (interfaces_[i].InterfaceClassGuid == classGuid)
            members.push_back(SetMember{interfaces_[i].Path, classGuid, interfaces_[i].Flags, i});
    return 0;
}

// Fails by design even when all goes well: ENOBUFS is the normal answer and comes with the size to
// allocate. With SizeQueryStoresNothing the error is EIO and requiredSize keeps its old value.
std::uint32_t SimulatedHid::SizeQuery(const SetMember& member, std::uint32_t neededSize, std::uint32_t* requiredSize) {
    const SimulatedInterface& device = interfaces_[member.Key];
    if (device.SizeQueryStoresNothing) return EIO;
    if (requiredSize) *requiredSize = device.ReportedDetailSize.value_or(neededSize);
    return ENOBUFS;
}

std::uint32_t SimulatedHid::DetailReadError(const SetMember& member) { return interfaces_[member.Key].DetailReadError; }

Handle SimulatedHid::CreateFileA(const char* fileName, std::uint32_t desiredAccess, std::uint32_t shareMode,
                                 const SecurityAttributes* security, std::uint32_t creationDisposition,
                                 std::uint32_t flagsAndAttributes, Handle) {
    calls_.push_back("CreateFileA");
    OpenCall call{fileName ? fileName : "", desiredAccess,      shareMode,         security ? security->nLength : 0,
                  creationDisposition,      flagsAndAttributes, InvalidHandleValue};

    // An interface with an empty Path cannot be opened, and of two with the same Path the first
    // wins.
    auto device = std::find_if(interfaces_.begin(), interfaces_.end(),
                               [&](const SimulatedInterface& d) { return !d.Path.empty() && d.Path == call.Path; });
    std::uint32_t error = 0;
    if (device == interfaces_.end())
        error = ENOENT;
    else if (device->OpenError != 0)
        error = device->OpenError;
    else if ((flagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0)
        error = device->OverlappedOpenError;
    // Overwritten by each open of a known path, so a later success, or a failure for another
    // reason, clears an earlier denial. Unknown paths leave no entry.
    if (device != interfaces_.end()) lastOpenDenied_[call.Path] = error == EACCES || error == EPERM;

    if (error != 0) {
        Store(error);
    } else {
        call.Result = nextHandle_++;
        openHandles_[call.Result] = static_cast<std::size_t>(device - interfaces_.begin());
        everOpened_[call.Result] = true;
        Store(0);
    }
    // Failed opens are recorded too, with Result still InvalidHandleValue.
    opens_.push_back(call);
    return call.Result;
}

std::int32_t SimulatedHid::CloseHandle(Handle handle) {
    calls_.push_back("CloseHandle");
    closeArguments_.push_back(handle);
    // everOpened_ keeps handles after they close, which tells a second close from a number that
    // was never a device or event handle. Both fail with EBADF, but only the second close is
    // counted.
    if (openHandles_.erase(handle) == 0) {
        if (everOpened_.count(handle)) ++closeOfClosed_;
        return Fail(EBADF);
    }
    return Succeed();
}

// On failure the caller's attributes stay untouched.
std::int32_t SimulatedHid::HidD_GetAttributes(Handle device, DeviceAttributes& attributes) {
    calls_.push_back("HidD_GetAttributes");
    const SimulatedInterface* found = DeviceOf(device);
    if (!found) return Fail(EBADF);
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
    // Holds the interface index rather than the device handle, so the data stays usable after the
    // device is closed, until it is freed.
    preparsed_[preparsedData] = openHandles_.at(device);
    return Succeed();
}

// The parser calls answer through their status and leave the last-error code alone.
std::int32_t SimulatedHid::HidP_GetCaps(PreparsedDataHandle preparsedData, HidpCaps& capabilities) {
    calls_.push_back("HidP_GetCaps");
    auto found = preparsed_.find(preparsedData);
    // The index is checked as well, because Interfaces() lets a caller shorten the list after the
    // data was handed out.
    if (found == preparsed_.end() || found->second >= interfaces_.size()) return HIDP_STATUS_INVALID_PREPARSED_DATA;
    capabilities = interfaces_[found->second].Caps;
    return HIDP_STATUS_SUCCESS;
}

std::int32_t SimulatedHid::HidP_GetValueCaps(HidpReportType reportType, std::uint8_t* valueCaps,
                                             std::uint16_t& valueCapsLength, PreparsedDataHandle preparsedData) {
    calls_.push_back("HidP_GetValueCaps");
    auto found = preparsed_.find(preparsedData);
    if (found == preparsed_.end() || found->second >= interfaces_.size()) return HIDP_STATUS_INVALID_PREPARSED_DATA;
    return EmulatedValueCaps(interfaces_[found->second], reportType, valueCaps, valueCapsLength);
}

std::int32_t SimulatedHid::HidD_FreePreparsedData(PreparsedDataHandle preparsedData) {
    calls_.push_back("HidD_FreePreparsedData");
    // Erasing the entry lowers LivePreparsedData(); freeing the same data again finds nothing and
    // fails.
    if (preparsed_.erase(preparsedData) == 0) return Fail(EBADF);
    return Succeed();
}

Handle SimulatedHid::CreateEventA(const SecurityAttributes*, std::int32_t, std::int32_t, const char*) {
    calls_.push_back("CreateEventA");
    if (CreateEventError != 0) return Fail(CreateEventError);
    Handle event = nextHandle_++;
    // Lets CloseHandle accept the event like a device handle, while WriteFile on it fails with
    // EBADF.
    openHandles_[event] = EventIndex;
    everOpened_[event] = true;
    Store(0);
    return event;
}

// Completes at once, even with an overlapped record, which is only checked for presence. A bad
// handle leaves bytesWritten alone; every later failure has already set it to 0 and records no
// report.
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

    // For a length of 64, a ShortWrite of 10 writes 10, while a ShortWrite of 100 or none writes
    // 64.
    const std::uint32_t written = std::min(length, device->ShortWrite.value_or(length));
    WrittenReport report{device->Path, std::vector<std::uint8_t>(buffer, buffer + written)};
    if (bytesWritten) *bytesWritten = written;
    reports_.push_back(report);
    Store(0);
    // Comes last, so the callback already finds the report in Reports(). It gets the local copy,
    // which stays valid if the callback writes again and reports_ grows.
    if (OnReport) OnReport(report.Path, report.Bytes);
    return 1;
}

// Needs both a last open of this path that ended in EACCES or EPERM and an interface with this
// path and these two IDs.
bool SimulatedHid::OpenDeniedFor(const char* path, std::uint16_t vendorId, std::uint16_t productId) {
    if (path == nullptr) return false;
    auto denied = lastOpenDenied_.find(path);
    if (denied == lastOpenDenied_.end() || !denied->second) return false;
    return std::any_of(interfaces_.begin(), interfaces_.end(), [&](const SimulatedInterface& d) {
        return d.Path == path && d.VendorID == vendorId && d.ProductID == productId;
    });
}

}  // namespace qelt::platform
