/*
 * Answers the platform's HID, file and event calls in memory for one emulated display controller.
 * A search finds its path through PresentInterfaces, CreateFileA opens that path, and WriteFile
 * hands each report it accepts to the controller's decoder, which passes it on to the listener
 * that keeps the files. Device, event and preparsed-data handles are numbers from one shared
 * counter, and each is valid for as long as it is held in the table of its kind. The HidP calls
 * need a preparsed-data handle, which has to be fetched through an open device first.
 */
#include "platform/virtual/VirtualControllerPlatform.h"

#include "protocol/ControllerProtocol.h"
#include "support/Environment.h"

#include <cerrno>
#include <string>

namespace qelt::platform {

namespace {

using namespace protocol;

}  // namespace

EmulatedInterface VirtualControllerInterface() {
    EmulatedInterface controller;
    controller.Path = VirtualControllerPath;
    controller.VendorID = TargetVendorId;
    controller.ProductID = TargetProductId;
    controller.VersionNumber = 0x0100;
    // One vendor-defined collection with a 32-byte input and a 32-byte output value.
    controller.Caps.Usage = 1;
    controller.Caps.UsagePage = 0xFF00;
    // Both lengths count the report ID byte in front of the payload, as HIDP_CAPS defines them.
    controller.Caps.InputReportByteLength = ReportLength;
    controller.Caps.OutputReportByteLength = ReportLength;
    controller.Caps.NumberLinkCollectionNodes = 1;
    controller.Caps.NumberInputValueCaps = 1;
    controller.Caps.NumberInputDataIndices = 1;
    controller.Caps.NumberOutputValueCaps = 1;
    controller.Caps.NumberOutputDataIndices = 1;
    controller.InputValueCapRecords = 1;
    return controller;
}

std::unique_ptr<HidPlatform> CreateVirtualControllerPlatform() {
    // Only the exact text "bus" selects the clock; with anything else the pointer is null and
    // writes are not paced.
    return std::make_unique<VirtualControllerPlatform>(
        ControllerFiles::Paths{support::EnvironmentText("QELT_VIRTUAL_LOG"),
                               support::EnvironmentText("QELT_VIRTUAL_DISPLAY"),
                               support::EnvironmentText("QELT_VIRTUAL_RECORD")},
        support::EnvironmentText("QELT_VIRTUAL_TIMING") == "bus" ? &SteadyBusClock() : nullptr);
}

VirtualControllerPlatform::VirtualControllerPlatform(ControllerFiles::Paths files, BusClock* bus)
    : files_(std::move(files)) {
    // WriteFile tests whether the endpoint exists, so leaving it empty is what turns pacing off.
    if (bus) endpoint_.emplace(*bus);
}

// A class other than the interface's own is no error: the list is left as it was and the result is
// still 0.
std::uint32_t VirtualControllerPlatform::PresentInterfaces(const Guid& classGuid, std::vector<SetMember>& members) {
    if (classGuid == interface_.InterfaceClassGuid)
        members.push_back(SetMember{interface_.Path, interface_.InterfaceClassGuid, interface_.Flags});
    return 0;
}

Handle VirtualControllerPlatform::CreateFileA(const char* fileName, std::uint32_t, std::uint32_t,
                                              const SecurityAttributes*, std::uint32_t,
                                              std::uint32_t flagsAndAttributes, Handle) {
    if (fileName == nullptr || interface_.Path != fileName) return FailHandle(ENOENT, InvalidHandleValue);
    // The path may be opened repeatedly. Each open gets its own number and its own overlapped
    // mode, but all of them feed the same controller, so their reports share one block count.
    const Handle device = nextHandle_++;
    devices_[device] = (flagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0;
    Store(0);
    return device;
}

std::int32_t VirtualControllerPlatform::CloseHandle(Handle handle) {
    // The sum makes both erases run. Numbers are not reused between the tables, so it is 0 or 1,
    // and 0 means neither table held the handle. Preparsed data is not released here and outlives
    // its device handle.
    return devices_.erase(handle) + events_.erase(handle) ? Succeed() : Fail(EBADF);
}

std::int32_t VirtualControllerPlatform::HidD_GetAttributes(Handle device, DeviceAttributes& attributes) {
    if (!devices_.count(device)) return Fail(EBADF);
    attributes.VendorID = interface_.VendorID;
    attributes.ProductID = interface_.ProductID;
    attributes.VersionNumber = interface_.VersionNumber;
    return Succeed();
}

std::int32_t VirtualControllerPlatform::HidD_GetPreparsedData(Handle device, PreparsedDataHandle& preparsedData) {
    if (!devices_.count(device)) return Fail(EBADF);
    // Each call issues a new handle, which needs its own HidD_FreePreparsedData; a second free of
    // the same one fails with EBADF.
    preparsedData = nextHandle_++;
    preparsed_.insert(preparsedData);
    return Succeed();
}

// The parser calls answer through their status and leave the last-error code alone.
std::int32_t VirtualControllerPlatform::HidP_GetCaps(PreparsedDataHandle preparsedData, HidpCaps& capabilities) {
    if (!preparsed_.count(preparsedData)) return HIDP_STATUS_INVALID_PREPARSED_DATA;
    capabilities = interface_.Caps;
    return HIDP_STATUS_SUCCESS;
}

std::int32_t VirtualControllerPlatform::HidP_GetValueCaps(HidpReportType reportType, std::uint8_t* valueCaps,
                                                          std::uint16_t& valueCapsLength,
                                                          PreparsedDataHandle preparsedData) {
    if (!preparsed_.count(preparsedData)) return HIDP_STATUS_INVALID_PREPARSED_DATA;
    return EmulatedValueCaps(interface_, reportType, valueCaps, valueCapsLength);
}

std::int32_t VirtualControllerPlatform::HidD_FreePreparsedData(PreparsedDataHandle preparsedData) {
    return preparsed_.erase(preparsedData) ? Succeed() : Fail(EBADF);
}

// An event is just a number that CloseHandle can retire: the reset mode, initial state and name
// are ignored, so two calls with one name give two separate events.
Handle VirtualControllerPlatform::CreateEventA(const SecurityAttributes*, std::int32_t, std::int32_t, const char*) {
    const Handle event = nextHandle_++;
    events_.insert(event);
    Store(0);
    return event;
}

std::int32_t VirtualControllerPlatform::WriteFile(Handle file, const std::uint8_t* buffer, std::uint32_t length,
                                                  std::uint32_t* bytesWritten, Overlapped* overlapped) {
    auto device = devices_.find(file);
    if (device == devices_.end()) return Fail(EBADF);
    // Set after the handle check, so an unknown handle leaves the caller's count untouched while
    // the later failures report 0.
    if (bytesWritten) *bytesWritten = 0;
    // A null buffer passes with length 0. The controller then receives an empty report, which
    // during an image still counts as one block, of zeros.
    if (buffer == nullptr && length != 0) return Fail(EINVAL);
    // A handle opened for overlapped access needs an overlapped record.
    if (device->second && overlapped == nullptr) return Fail(EINVAL);
    // The wait comes before Receive, so the controller's state and its files change only once the
    // bus has taken the report.
    if (endpoint_) endpoint_->Take();
    controller_.Receive({buffer, length});
    // The report has been handled in full by now, on an overlapped handle too, so the whole length
    // is reported at once.
    if (bytesWritten) *bytesWritten = length;
    return Succeed();
}

}  // namespace qelt::platform
