/*
 * Runs the device search against a simulated HID backend and compares the log, the handles and the
 * link's state with values written out by hand. A test describes interfaces, gives them to a
 * backend in the order they are to be enumerated, calls FindTheHid, then reads the log and the
 * backend's record of calls. Tests with one setup use the fixture's link; the table-driven ones
 * build a new backend, log and link for each row, so that counts and log lines start from nothing.
 * Expected logs are joined from the fixture's blocks, so the order of the blocks is the order of
 * system calls under test.
 */
#include "tests/device/LinkFixture.h"
#include "protocol/ControllerProtocol.h"

#include <cerrno>

namespace qelt::testing {
namespace {

using platform::SimulatedInterface;

// Handles count from 0x100: the device information set, then each open in turn.
const CandidateShown Keyboard{0, "/dev/hidraw0", 17, "101", "46D", "C077", "111"};
// The size 17 is the 4-byte cbSize, the 12 characters of the path and its terminator. Ids are
// logged as hexadecimal without leading zeros, so product 0x00A3 shows as A3.
const CandidateShown Mouse{1, "/dev/hidraw1", 17, "102", "1532", "A3", "200"};

class DiscoveryTest : public LinkTest {};

// With nothing to enumerate, the first enumeration call already fails with "No data available".
// That is the normal end of the list, and the log then goes straight to releasing the set and the
// closing line.
TEST_F(DiscoveryTest, NoInterfaceLogsTheShortSearch) {
    EXPECT_FALSE(link.FindTheHid());
    EXPECT_EQ(LogLines(), Join({SearchStart(), NotFoundEnd()}));
    EXPECT_FALSE(link.Found());
    EXPECT_EQ(hid.OpenHandles(), 0);
}

// The controller comes last so that two mismatches are logged and closed before the match. Its own
// handle gets no CloseHandle entry, because the link keeps it for writing.
TEST_F(DiscoveryTest, ControllerBehindTwoOthersIsFoundWithTheWholeLog) {
    Plug(OtherDevice("/dev/hidraw0", 0x046D, 0xC077, 0x111));
    Plug(OtherDevice("/dev/hidraw1", 0x1532, 0x00A3, 0x200));
    Plug(Controller("/dev/hidraw2"));

    ASSERT_TRUE(link.FindTheHid());

    // One candidate a row.
    // clang-format off
    const Lines expected = Join({
        SearchStart(),
        Entry("SetupDiEnumDeviceInterfaces", "Success"), CandidateLines(Keyboard), Entry("CloseHandle", "Success"),
        Entry("SetupDiEnumDeviceInterfaces", "Success"), CandidateLines(Mouse), Entry("CloseHandle", "Success"),
        Entry("SetupDiEnumDeviceInterfaces", "Success"),
        CandidateLines({2, "/dev/hidraw2", 17, "103", "2007", "484F", "100"}),
        {"  My device detected"},
        Entry("DestroyDeviceInfoList", "Success"),
        Entry("HidD_GetPreparsedData", "Success"),
        Entry("HidP_GetCaps", "Success"),
        {"  Last error: ", "  Usage: 1", "  Usage Page: FF00", "  Input Report Byte Length: 33",
         "  Output Report Byte Length: 33", "  Feature Report Byte Length: 0", "  Number of Link Collection Nodes: 1",
         "  Number of Input Button Caps: 0", "  Number of Input Value Caps: 1", "  Number of Input Data Indices: 1",
         "  Number of Output Button Caps: 0", "  Number of Output Value Caps: 1",
         "  Number of Output Data Indices: 1", "  Number of Feature Button Caps: 0",
         "  Number of Feature Value Caps: 0", "  Number of Feature Data Indices: 0"},
        Entry("HidP_GetValueCaps", "Success"),
        Entry("HidD_FreePreparsedData", "Success"),
        Entry("CreateFile, ReadHandle", "Success"),
        {"  Returned handle: 105h"},
        Entry("CreateEvent", "Success"),
    });
    // clang-format on
    EXPECT_EQ(LogLines(), expected);

    // Members 0, 1 and 2 are asked for. A search that went on after the match would make a fourth
    // call.
    EXPECT_EQ(hid.EnumerationCalls(), 3) << "no enumeration behind the controller";
    // The two handles are the controller's own: the one from the search and the separate read
    // handle, 105h in the log. Those of the keyboard and the mouse are closed by now.
    EXPECT_EQ(hid.OpenHandles(), 2);
    EXPECT_EQ(hid.LivePreparsedData(), 0);
    EXPECT_EQ(StateOf(link).DevicePath, "/dev/hidraw2");

    // Both opens of the controller: read/write, shared, with the security record, overlapped only the second.
    ASSERT_EQ(hid.Opens().size(), 4u);
    // Opens 0 and 1 belong to the keyboard and the mouse, one each, so the controller's two are at
    // 2 and 3.
    for (std::size_t i : {2u, 3u}) {
        const auto& open = hid.Opens()[i];
        EXPECT_EQ(open.Path, "/dev/hidraw2");
        EXPECT_EQ(open.DesiredAccess, 0xC0000000u);
        EXPECT_EQ(open.ShareMode, 3u);
        // The record holds a 4-byte length, a pointer and a 4-byte flag. With 8-byte pointers and
        // padding that makes 24 bytes, with 4-byte pointers 12.
        EXPECT_EQ(open.SecurityLength, platform::Is64BitProcess ? 24u : 12u);
        EXPECT_EQ(open.CreationDisposition, 3u);
        EXPECT_EQ(open.FlagsAndAttributes, i == 3 ? 0x40000000u : 0u);
    }
}

// A controller is plugged in, so the search comes back empty because of the failed call and not
// for want of a device.
TEST_F(DiscoveryTest, FailedClassDevsEndsAtTheFirstEnumeration) {
    Plug(Controller());
    hid.ClassDevsError = ENODEV;

    EXPECT_FALSE(link.FindTheHid());
    // The search does not return at the failed call. It passes the invalid set on to the
    // enumeration and to the release, and both answer "Bad file descriptor", which is why neither
    // SearchStart nor NotFoundEnd fits here.
    EXPECT_EQ(LogLines(), Join({Entry("GetHidGuid", "Success"),
                                {"  GUID for system HIDs: 4D1E55B2-F16F-11CF-88 CB 00 11 11 00 00 30 "},
                                Entry("SetupDiClassDevs", "No such device"),
                                Entry("SetupDiEnumDeviceInterfaces", "Bad file descriptor"),
                                Entry("DestroyDeviceInfoList", "Bad file descriptor"),
                                {" Device not found."}}));
    EXPECT_TRUE(hid.Opens().empty());
}

// Which interface ends up open, for sets of look-alikes.
struct MatchCase {
    const char* Name;
    std::vector<SimulatedInterface> Interfaces;
    bool Found;
    std::string OpenPath;  // DevicePath after the search when found
    // Includes the failing call that ends a fruitless search: two near misses take three calls,
    // while a match on the first member takes one.
    int Enumerations;
    // Log lines that read exactly "CloseHandle", one for each rejected candidate. The closes made
    // on unload carry longer names and would not be counted.
    int CloseEntries;
};

// Vendor and product must both match. The rows with one wrong id put the near miss in front of a
// real controller, so a search that checked only one id would stop too early and keep the wrong
// path.
TEST_F(DiscoveryTest, OnlyTheFirstFullMatchIsKeptOpen) {
    const std::vector<MatchCase> cases = {
        {"two controllers", {Controller("/dev/hidraw3"), Controller("/dev/hidraw4")}, true, "/dev/hidraw3", 1, 0},
        {"vendor matches only",
         {OtherDevice("/dev/hidraw0", protocol::TargetVendorId, std::uint16_t(protocol::TargetProductId - 1)),
          Controller("/dev/hidraw1")},
         true,
         "/dev/hidraw1",
         2,
         1},
        {"product matches only",
         {OtherDevice("/dev/hidraw0", std::uint16_t(protocol::TargetVendorId + 1), protocol::TargetProductId),
          Controller("/dev/hidraw1")},
         true,
         "/dev/hidraw1",
         2,
         1},
        {"near misses only",
         {OtherDevice("/dev/hidraw0", protocol::TargetVendorId, 0x0001),
          OtherDevice("/dev/hidraw1", 0x0001, protocol::TargetProductId)},
         false,
         "",
         3,
         2},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.Name);
        platform::SimulatedHid backend(c.Interfaces);
        device::DiagnosticLog lines;
        device::DeviceLink search(backend, lines);

        EXPECT_EQ(search.FindTheHid(), c.Found);
        EXPECT_EQ(search.Found(), c.Found);
        EXPECT_EQ(backend.OpenHandles(), c.Found ? 2 : 0);
        EXPECT_EQ(backend.EnumerationCalls(), c.Enumerations);
        // The path is compared only after a match, so the empty OpenPath of the last row is never
        // looked at.
        if (c.Found) {
            EXPECT_EQ(StateOf(search).DevicePath, c.OpenPath);
        }
        const Lines all = lines.Lines();
        EXPECT_EQ(std::count(all.begin(), all.end(), "CloseHandle"), c.CloseEntries);
        // A successful search ends with the CreateEvent entry, whose last line is its result. A
        // failed one ends with the plain closing line.
        EXPECT_EQ(lines.Lines().back(), c.Found ? "  Result = Success" : " Device not found.");
    }
}

// A candidate that cannot be read or opened: its block, and the search going on behind it.
struct FailingCandidateCase {
    const char* Name;
    // It becomes member 1 of the set, so the keyboard's values are already in the link's records
    // when it is examined.
    SimulatedInterface Failing;  // placed behind Keyboard, before a controller
    CandidateShown Shown;        // its lines up to the attributes
    // Normally 2, one to ask for the size and one to read. It is 1 when the reported size is
    // rejected before the read.
    int DetailCalls;             // SetupDiGetDeviceInterfaceDetailA calls for it
};

// The device is taken by value, so the mouse shared by the rows stays unchanged. The parameter is
// a plain function pointer, so the lambda passed in must not capture anything.
SimulatedInterface With(SimulatedInterface device, void (*change)(SimulatedInterface&)) {
    change(device);
    return device;
}

// No failure ends the search or skips the remaining steps. A failed open still leads to an
// attribute read and a close on the invalid handle, and both are logged as "Bad file descriptor".
TEST_F(DiscoveryTest, FailingCandidateEndsAsMismatchAndTheSearchGoesOn) {
    const SimulatedInterface mouse = OtherDevice("/dev/hidraw1", 0x1532, 0x00A3, 0x200);
    // An attribute read that fails leaves the keyboard's values in the record.
    CandidateShown unopened{
        1, "", 17, "FFFFFFFF", "46D", "C077", "111", "No such file or directory", "Bad file descriptor"};
    const std::vector<FailingCandidateCase> cases = {
        {"open fails",
         With(mouse, [](SimulatedInterface& d) { d.OpenError = EIO; }),
         {1, "/dev/hidraw1", 17, "FFFFFFFF", "46D", "C077", "111", "Input/output error", "Bad file descriptor"},
         2},
        {"attributes fail",
         With(mouse, [](SimulatedInterface& d) { d.AttributesError = EPIPE; }),
         {1, "/dev/hidraw1", 17, "102", "46D", "C077", "111", "Success", "Broken pipe"},
         2},
        {"detail read fails", With(mouse, [](SimulatedInterface& d) { d.DetailReadError = EIO; }),
         [&] {
             // Works on a copy, because several rows start from the same block. The failed read
             // leaves the path empty, and opening an empty path gives the "No such file or
             // directory" already set there.
             auto s = unopened;
             s.DetailResult = "Input/output error";
             return s;
         }(),
         2},
        {"detail size reported short", With(mouse, [](SimulatedInterface& d) { d.ReportedDetailSize = 10; }),
         [&] {
             // The mouse's path needs 17 bytes. A reported 10 is enough for the 4-byte header, so
             // the read is tried and fails for lack of space.
             auto s = unopened;
             s.RequiredSize = 10;
             s.DetailResult = "No buffer space available";
             return s;
         }(),
         2},
        {"detail size too short for the header", With(mouse, [](SimulatedInterface& d) { d.ReportedDetailSize = 2; }),
         [&] {
             // A size of 2 cannot hold even the 4-byte cbSize, so no read is made and the skip
             // line stands in place of its entry. The open and attribute steps follow all the
             // same.
             auto s = unopened;
             s.RequiredSize = 2;
             s.Skipped = "  Detail data too short for its header; candidate skipped.";
             return s;
         }(),
         1},
        // A size no path needs is not allocated.
        {"detail size far too large", With(mouse, [](SimulatedInterface& d) { d.ReportedDetailSize = 0xB5EC2F3Du; }),
         [&] {
             // The value is above the signed 32-bit range, so the log must print it unsigned, as
             // 3052154685.
             auto s = unopened;
             s.RequiredSize = 0xB5EC2F3Du;
             s.Skipped = "  Detail data size too large; candidate skipped.";
             return s;
         }(),
         1},
        // The size stays that of the keyboard, which happens to fit this path.
        {"size query stores nothing",
         With(mouse, [](SimulatedInterface& d) { d.SizeQueryStoresNothing = true; }),
         {1, "/dev/hidraw1", 17, "102", "1532", "A3", "200", "Success", "Success", "Input/output error"},
         2},
    };
    for (const FailingCandidateCase& c : cases) {
        SCOPED_TRACE(c.Name);
        platform::SimulatedHid backend(
            {OtherDevice("/dev/hidraw0", 0x046D, 0xC077, 0x111), c.Failing, Controller("/dev/hidraw2")});
        device::DiagnosticLog lines;
        device::DeviceLink search(backend, lines);

        EXPECT_TRUE(search.FindTheHid());
        EXPECT_EQ(StateOf(search).DevicePath, "/dev/hidraw2");
        // A failed open must not lead to a second close of the keyboard's handle, which the search
        // closed one candidate earlier.
        EXPECT_EQ(backend.CloseOfClosedHandle(), 0);

        const Lines all = lines.Lines();
        // Cuts this candidate's block out of the log. It starts at the header line of member 1 and
        // runs to the next enumeration entry.
        const auto start = std::find(all.begin(), all.end(), "  DeviceInfoSet for device #1: ");
        const auto end = std::find(start, all.end(), "SetupDiEnumDeviceInterfaces");
        // Covers both lookups: if the header line is missing, the second search starts at the end
        // and stays there.
        ASSERT_NE(end, all.end());
        const bool opened = c.Shown.OpenResult == "Success";
        // An entry begins with an empty separator line before its name, so the block stops one
        // line ahead of the name that was found.
        EXPECT_EQ(Lines(start, end - 1),
                  Join({CandidateLines(c.Shown), Entry("CloseHandle", opened ? "Success" : "Bad file descriptor")}));

        // Two detail calls each for the keyboard and the controller.
        EXPECT_EQ(std::count(backend.Calls().begin(), backend.Calls().end(), "SetupDiGetDeviceInterfaceDetailA"),
                  4 + c.DetailCalls);
    }
}

// The first three parts are printed without leading zeros, so 0x00ABCDEF, 0x0001 and 0x01CF give
// ABCDEF-1-1CF. The eight bytes of Data4 keep two digits each and a space behind each one.
TEST_F(DiscoveryTest, GuidIsShownWithPairedData4AndUnpaddedParts) {
    struct GuidCase {
        platform::Guid Guid;
        std::string GuidLine;
        std::string Data3Line;
    };
    const std::vector<GuidCase> cases = {
        {platform::HidInterfaceClassGuid, "  GUID for system HIDs: 4D1E55B2-F16F-11CF-88 CB 00 11 11 00 00 30 ",
         "  InterfaceClassGuid.Data3 = 11CF"},
        {{0x00ABCDEF, 0x0001, 0x01CF, {0x05, 0x00, 0xFF, 0x10, 0x01, 0x02, 0x0A, 0xA0}},
         "  GUID for system HIDs: ABCDEF-1-1CF-05 00 FF 10 01 02 0A A0 ",
         "  InterfaceClassGuid.Data3 = 1CF"},
    };
    for (const GuidCase& c : cases) {
        platform::SimulatedInterface device = OtherDevice("/dev/hidraw0", 1, 2);
        // The same GUID goes into the interface and into the backend, since one expected line
        // shows the system's GUID and the other that of the enumerated interface.
        device.InterfaceClassGuid = c.Guid;
        platform::SimulatedHid backend({device});
        backend.HidGuid = c.Guid;
        device::DiagnosticLog lines;
        // The result is dropped on purpose: ids 1 and 2 are not the controller's, and both lines
        // are logged whether or not the search succeeds.
        device::DeviceLink(backend, lines).FindTheHid();

        const Lines all = lines.Lines();
        EXPECT_NE(std::find(all.begin(), all.end(), c.GuidLine), all.end()) << c.GuidLine;
        EXPECT_NE(std::find(all.begin(), all.end(), c.Data3Line), all.end()) << c.Data3Line;
    }
}

// EACCES and EPERM both count as refusal, ENODEV does not. The hint also needs the refused device
// to be the controller, and it is left out when a later controller opens.
TEST_F(DiscoveryTest, RefusedControllerGetsTheAccessHint) {
    const std::string hint =
        "  The controller is present but cannot be opened (permission denied): install the udev rule, "
        "see the README section \"Device access\".";
    struct HintCase {
        const char* Name;
        std::vector<SimulatedInterface> Interfaces;
        bool Hint;
    };
    SimulatedInterface refused = Controller("/dev/hidraw1");
    refused.OpenError = EACCES;
    SimulatedInterface forbidden = Controller("/dev/hidraw1");
    forbidden.OpenError = EPERM;
    SimulatedInterface gone = Controller("/dev/hidraw1");
    gone.OpenError = ENODEV;
    SimulatedInterface refusedOther = OtherDevice("/dev/hidraw1", 0x046D, 0xC077);
    refusedOther.OpenError = EACCES;
    const std::vector<HintCase> cases = {
        {"controller refused", {OtherDevice("/dev/hidraw0", 1, 2), refused}, true},
        {"controller forbidden", {forbidden}, true},
        {"controller gone", {gone}, false},
        {"other device refused", {refusedOther}, false},
        {"refused, then a second controller opens", {refused, Controller("/dev/hidraw5")}, false},
    };
    for (const HintCase& c : cases) {
        SCOPED_TRACE(c.Name);
        platform::SimulatedHid backend(c.Interfaces);
        device::DiagnosticLog lines;
        device::DeviceLink search(backend, lines);
        const bool found = search.FindTheHid();

        // The flag describes the search as a whole: in the last row the first controller is
        // refused, yet the flag is false because the second one was opened.
        EXPECT_EQ(search.AccessDenied(), c.Hint);
        const Lines all = lines.Lines();
        EXPECT_EQ(std::count(all.begin(), all.end(), hint), c.Hint ? 1 : 0);
        if (c.Hint) {
            // The hint comes after the closing line and is the last line of the log. The extra
            // parentheses keep the macro from splitting the braced list at its comma.
            EXPECT_EQ(Lines(all.end() - 2, all.end()), (Lines{" Device not found.", hint}));
        } else if (!found) {
            EXPECT_EQ(all.back(), " Device not found.");
        }
    }
}

}  // namespace
}  // namespace qelt::testing
