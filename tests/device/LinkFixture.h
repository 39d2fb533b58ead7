// A device link on the simulated backend, with builders for interfaces and expected log lines.
#pragma once

#include "device/DeviceLink.h"
#include "device/DiagnosticLog.h"
#include "testing/device/DeviceLinkProbe.h"
#include "testing/simulated/SimulatedHid.h"
#include "platform/virtual/VirtualControllerPlatform.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace qelt::testing {

using Lines = std::vector<std::string>;

// A command for the tests that need a send and not its contents: Show Eprom, which no image follows.
inline constexpr protocol::Command AnyCommand{0x2A, 0x33, 0, 0, 0, 0};

// The display controller, with the report lengths of the real one.
inline platform::SimulatedInterface Controller(std::string path = "/dev/hidraw2", std::uint16_t outputLength = 33) {
    // Starts from the virtual platform's controller and replaces just the path and the output
    // length, so its identity and other capabilities stay as that platform gives them. The default
    // length of 33 leaves 32 bytes behind the report ID.
    platform::SimulatedInterface controller = platform::VirtualControllerInterface();
    controller.Path = std::move(path);
    controller.Caps.OutputReportByteLength = outputLength;
    return controller;
}

// Fields not set here keep the SimulatedInterface defaults, so what tells this device from the
// controller is the vendor and product passed in.
inline platform::SimulatedInterface OtherDevice(std::string path, std::uint16_t vendor, std::uint16_t product,
                                                std::uint16_t version = 0x111) {
    platform::SimulatedInterface device;
    device.Path = std::move(path);
    device.VendorID = vendor;
    device.ProductID = product;
    device.VersionNumber = version;
    return device;
}

// A log entry: separator, name, result line.
inline Lines Entry(const std::string& name, const std::string& resultText) {
    // The separator is an empty string, so an entry takes three places in the log. Tests that
    // count lines or check the selected index rely on this.
    return {"", name, "  Result = " + resultText};
}

// Joins blocks of expected lines.
inline Lines Join(std::initializer_list<Lines> blocks) {
    Lines all;
    for (const Lines& block : blocks) all.insert(all.end(), block.begin(), block.end());
    return all;
}

// What the log shows of one examined candidate up to and including its attribute lines.
struct CandidateShown {
    int Member;
    std::string Path;
    std::uint32_t RequiredSize;
    std::string Handle;  // as logged, without the "h"
    std::string Vendor, Product, Version;
    std::string OpenResult = "Success";
    std::string AttributesResult = "Success";
    // The first detail call asks for the needed size, so a failure for lack of buffer space is its
    // normal outcome.
    std::string SizeQueryResult = "No buffer space available";
    std::string DetailResult = "Success";
    std::string Skipped = "";  // the line in place of the detail read's entry, when no read was made
};

inline Lines CandidateLines(const CandidateShown& c) {
    const bool filled = c.AttributesResult == "Success";
    return Join({
        {"  DeviceInfoSet for device #" + std::to_string(c.Member) + ": ",
         platform::Is64BitProcess ? "  cbSize = 32" : "  cbSize = 28", "  InterfaceClassGuid.Data1 = 4D1E55B2",
         "  InterfaceClassGuid.Data2 = F16F", "  InterfaceClassGuid.Data3 = 11CF", "  Flags = 1"},
        Entry("SetupDiGetDeviceInterfaceDetail", c.SizeQueryResult),
        {"  (OK to say too small)", "  Required buffer size for the data: " + std::to_string(c.RequiredSize)},
        c.Skipped.empty() ? Entry(" Result of second call: ", c.DetailResult) : Lines{c.Skipped},
        {platform::Is64BitProcess ? "  MyDeviceInterfaceDetailData.cbSize: 8"
                                  : "  MyDeviceInterfaceDetailData.cbSize: 5",
         "  Device pathname: ", "    " + c.Path},
        Entry("CreateFile", c.OpenResult),
        {"  Returned handle: " + c.Handle + "h"},
        Entry("HidD_GetAttributes", c.AttributesResult),
        {filled ? "  HIDD_ATTRIBUTES structure filled without error." : "  Error in filling HIDD_ATTRIBUTES structure.",
         "  Structure size: 12", "  Vendor ID: " + c.Vendor, "  Product ID: " + c.Product,
         "  Version Number: " + c.Version},
    });
}

inline Lines SearchStart() {
    return Join({Entry("GetHidGuid", "Success"),
                 {"  GUID for system HIDs: 4D1E55B2-F16F-11CF-88 CB 00 11 11 00 00 30 "},
                 Entry("SetupDiClassDevs", "Success")});
}

inline Lines NotFoundEnd() {
    return Join({Entry("SetupDiEnumDeviceInterfaces", "No data available"),
                 Entry("DestroyDeviceInfoList", "Success"),
                 {" Device not found."}});
}

class LinkTest : public ::testing::Test {
protected:
    void Plug(platform::SimulatedInterface device) { hid.Interfaces().push_back(std::move(device)); }
    Lines LogLines() const { return log.Lines(); }
    // The lines added since `from`.
    Lines LinesFrom(std::size_t from) const {
        const Lines all = log.Lines();
        // A start at or past the end gives an empty list, so no iterator is formed beyond the log.
        return from >= all.size() ? Lines{} : Lines(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    }
    // Matches the whole call name and adds one for each equal entry.
    int Count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : hid.Calls()) n += c == call;
        return n;
    }

    // The link is built from the backend and the log, so both must be declared before it: members
    // are constructed in this order and destroyed in reverse.
    platform::SimulatedHid hid;
    device::DiagnosticLog log;
    device::DeviceLink link{hid, log};
};

}  // namespace qelt::testing
