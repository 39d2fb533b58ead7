// Fuzzes the search for the controller and the sends over a simulated device tree built from the input.
#include "device/DeviceLink.h"
#include "testing/simulated/SimulatedHid.h"
#include "protocol/ControllerProtocol.h"
#include "testing/device/DeviceLinkProbe.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace qelt;
using platform::SimulatedHid;
using platform::SimulatedInterface;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "discovery_fuzzer: %s\n", what);
    std::abort();
}

// Mostly no failure; otherwise a code a real backend gives, or any value at all.
std::uint32_t Failure(FuzzedDataProvider& in) {
    // Real errno values, so the link meets codes for which the system has a message as well as
    // arbitrary ones.
    static constexpr std::uint32_t kCodes[] = {EACCES, EPERM, ENOENT, EIO, EBUSY, ENODEV, ENXIO, EINVAL, ETIMEDOUT};
    // Two of the eight values can give an error. Once the input is used up the provider returns
    // the low end of the range, so case 0 is taken and the result is EACCES, not success.
    switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0:
            return in.PickValueInArray(kCodes);
        case 1:
            return in.ConsumeIntegral<std::uint32_t>();
        default:
            return 0;
    }
}

// Half the draws give the target, because two random 16-bit IDs would almost never match together
// and the sends would hardly be reached.
std::uint16_t Id(FuzzedDataProvider& in, std::uint16_t target) {
    return in.ConsumeBool() ? target : in.ConsumeIntegral<std::uint16_t>();
}

std::uint16_t ReportLength(FuzzedDataProvider& in) {
    // The length counts the report ID byte: 0 takes the path where WriteOutputReport writes
    // nothing, 1 leaves room for the ID alone, and the large ones need zeros behind the payload.
    static constexpr std::uint16_t kLengths[] = {0, 1, 2, 7, 33, 34, 35, 36, 64, 65, 4096, 65535};
    return in.ConsumeBool() ? in.PickValueInArray(kLengths) : in.ConsumeIntegral<std::uint16_t>();
}

// Paths as the backends make them: printable names, sometimes empty, sometimes shared.
std::string Path(FuzzedDataProvider& in, std::size_t index) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
            return "/dev/hidraw" + std::to_string(index);
        case 1:
            // Only four names are possible here, so several interfaces can end up with the same
            // path.
            return "/dev/hidraw" + std::to_string(in.ConsumeIntegralInRange(0, 3));
        case 2:
            return "";
        default: {
            std::string path;
            // Maps any byte to the printable range from blank to tilde: 10, a line feed, becomes
            // 32 + 10 = 42, an asterisk. Without this a path written to the log could itself break
            // the rule WellFormedLine checks.
            for (char c : in.ConsumeRandomLengthString(300))
                path += static_cast<char>(' ' + (static_cast<unsigned char>(c) % 95));
            return path;
        }
    }
}

// The order of the draws is the input format: adding, removing or moving one changes what every
// later draw reads and so what saved corpus inputs mean.
SimulatedInterface Interface(FuzzedDataProvider& in, std::size_t index) {
    SimulatedInterface d;
    d.Path = Path(in, index);
    if (in.ConsumeIntegralInRange(0, 7) == 0) d.InterfaceClassGuid.Data1 = in.ConsumeIntegral<std::uint32_t>();
    if (in.ConsumeBool()) d.Flags = in.ConsumeIntegral<std::uint32_t>();
    d.VendorID = Id(in, protocol::TargetVendorId);
    d.ProductID = Id(in, protocol::TargetProductId);
    d.VersionNumber = in.ConsumeIntegral<std::uint16_t>();
    d.Caps.Usage = in.ConsumeIntegral<std::uint16_t>();
    d.Caps.UsagePage = in.ConsumeIntegral<std::uint16_t>();
    d.Caps.InputReportByteLength = ReportLength(in);
    d.Caps.OutputReportByteLength = ReportLength(in);
    d.Caps.FeatureReportByteLength = ReportLength(in);
    d.Caps.NumberInputValueCaps = in.ConsumeIntegral<std::uint16_t>();
    d.Caps.NumberLinkCollectionNodes = in.ConsumeIntegral<std::uint16_t>();
    d.InputValueCapRecords = in.ConsumeIntegral<std::uint16_t>();
    // The two open errors are drawn separately, so either can be set without the other.
    d.OpenError = Failure(in);
    d.OverlappedOpenError = Failure(in);
    d.AttributesError = Failure(in);
    if (in.ConsumeIntegralInRange(0, 7) == 0) d.ReportedDetailSize = in.ConsumeIntegral<std::uint32_t>();
    d.SizeQueryStoresNothing = in.ConsumeIntegralInRange(0, 7) == 0;
    d.DetailReadError = Failure(in);
    d.PreparsedDataError = Failure(in);
    d.WriteError = Failure(in);
    if (in.ConsumeIntegralInRange(0, 7) == 0) d.ShortWrite = in.ConsumeIntegral<std::uint32_t>();
    return d;
}

// Follows the log the way the window's list box does; must end up holding the same lines.
class Mirror : public device::LogObserver {
public:
    std::vector<std::string> lines;
    int selected = -1;
    void LineAdded(const std::string& text) override { lines.push_back(text); }
    // The index refers to the list as it stands at this moment, after earlier removals. TidyLog
    // removes at 1, 2, 3 and so on while the rest moves up, so notices must arrive one by one and
    // in order.
    void LineRemoved(int index) override {
        if (index < 0 || index >= static_cast<int>(lines.size())) Fail("the log removed a line it does not hold");
        lines.erase(lines.begin() + index);
    }
    void SelectionChanged(int index) override { selected = index; }
};

bool WellFormedLine(const std::string& line) {
    for (char c : line)
        if (c == '\0' || c == '\r' || c == '\n') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    SimulatedHid hid;
    if (in.ConsumeIntegralInRange(0, 15) == 0) hid.HidGuid.Data1 = in.ConsumeIntegral<std::uint32_t>();
    // Passes two gates: a 0 out of sixteen values, then an error from Failure, so most inputs get
    // beyond this call.
    hid.ClassDevsError = in.ConsumeIntegralInRange(0, 15) == 0 ? Failure(in) : 0;
    hid.CreateEventError = Failure(in);
    const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, 16);
    for (std::size_t i = 0; i < count; ++i) hid.Interfaces().push_back(Interface(in, i));

    device::DiagnosticLog log;
    Mirror mirror;
    // Attached before the link is built, so the mirror misses no line; the comparison at the end
    // needs both to have started empty.
    log.AddObserver(&mirror);
    device::DeviceLink link(hid, log);
    const device::DeviceState& state = testing::StateOf(link);
    // What the payload must hold: each send overwrites its own bytes and leaves the rest as they were.
    std::array<std::uint8_t, device::ReportPayloadSize> payloadWanted{};

    int reportsSeen = 0;
    hid.OnReport = [&](const std::string& path, std::span<const std::uint8_t> bytes) {
        ++reportsSeen;
        // Paths are compared, not interfaces, so two interfaces sharing a path cannot be told
        // apart here.
        if (path != state.DevicePath) Fail("a report went to another interface than the controller");
        if (bytes.size() > state.DeviceCaps.OutputReportByteLength) Fail("a report longer than the output report");
        if (!bytes.empty() && bytes[0] != 0) Fail("the report ID is not 0");
        // The payload as the sends left it, then zeros: anything else was lost or read beyond ReportPayload.
        static const std::vector<std::uint8_t> zeros(65536, 0);
        // The first byte is the report ID, hence the 1. For an empty report the subtraction wraps
        // and payload becomes the full payload size, but the size test that follows keeps it from
        // being used.
        const std::size_t payload = std::min(bytes.size() - 1, payloadWanted.size());
        // Compares in two parts: the payload bytes that fit, then zeros up to the end. Report
        // lengths are 16-bit, so the tail is always shorter than the 65536 zeros held ready.
        if (bytes.size() > 1 &&
            (std::memcmp(bytes.data() + 1, payloadWanted.data(), payload) != 0 ||
             std::memcmp(bytes.data() + 1 + payload, zeros.data(), bytes.size() - 1 - payload) != 0))
            Fail("a report byte is not the payload");
    };

    // Several sends on one link matter: while no controller is found each send searches again, and
    // once one is found the payload carries over from send to send.
    const int sends = in.ConsumeIntegralInRange(1, 12);
    for (int n = 0; n < sends; ++n) {
        if (in.ConsumeBool()) {
            protocol::Command command{};
            for (auto& byte : command) byte = in.ConsumeIntegral<std::uint8_t>();
            // Updated before the send, because the report callback compares against payloadWanted
            // while the send is running. Only the command's own bytes are replaced, as in
            // SendCommand.
            std::copy(command.begin(), command.end(), payloadWanted.begin());
            link.SendCommand(command);
        } else {
            std::array<std::uint8_t, protocol::ImageBlockBytes> block{};
            for (auto& byte : block) byte = in.ConsumeIntegral<std::uint8_t>();
            std::copy(block.begin(), block.end(), payloadWanted.begin());
            link.SendBlock(block);
        }
        if (hid.CloseOfClosedHandle() != 0) Fail("a handle was closed twice");
        if (hid.LivePreparsedData() != 0) Fail("preparsed data was not freed");
        // Trimming must carry the selection along: with 301 lines index 300 is selected, and after
        // TidyLog removes 100 the last of the 201 left is index 200.
        if (log.ListIndex() != log.ListCount() - 1) Fail("the last log line is not selected after a send");
        if (link.Found() && state.DeviceAttributes.VendorID != protocol::TargetVendorId)
            Fail("a device that is not the controller was taken");
        // A search that fails must close all it opened. After a match the handles stay open for
        // later sends, so they are not counted here.
        if (!link.Found() && hid.OpenHandles() != 0) Fail("a handle stays open after a search without a match");
    }
    // Called whether or not a controller was found; without one, 0 is passed for HIDHandle, and
    // the check for handles closed twice below covers that case too.
    link.CloseDeviceHandles();
    if (hid.OpenHandles() != 0) Fail("a device handle stays open after CloseDeviceHandles");
    if (hid.CloseOfClosedHandle() != 0) Fail("a handle was closed twice");
    for (const std::string& line : log.Lines())
        if (!WellFormedLine(line)) Fail("a log line holds a line break or a NUL byte");
    // Compared once at the end: a missed or misplaced notice leaves the copies different, unless
    // the lines concerned have the same text.
    if (mirror.lines != log.Lines() || mirror.selected != log.ListIndex()) Fail("the log's watchers lost track of it");
    // Shows that the callback ran for each report the simulation recorded; otherwise its checks
    // could be skipped without any sign.
    if (reportsSeen != static_cast<int>(hid.Reports().size())) Fail("a write was not seen");
    return 0;
}
